// Drives the system's chromium (headless, 1366x768) to start a command whose
// input directory is gone, from its link on the status page and from the
// Start All form (after a command that starts): each answer says that the
// command could not start and why, naming the directory as every page names
// a file. Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the
// server's address, the commands' ids (--gone, --fine) and the message
// expected (--told).
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'gone', 'fine', 'told', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const message = async () => (await page.locator('div.error_message p').first().innerText()).trim();

// Runs one door; a failed door is noted and the run goes on with the next.
const door = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot('start_refused_failure').catch(() => {});
    }
};

try {
    step('login');
    await logIn(page, opt);

    await door('the start link of the status page', async () => {
        await Promise.all([page.waitForURL(/\/start_command\?/), page.locator(`#ctrl_${opt.gone}`).click()]);
        const told = await message();
        expect(told === opt.told, `the start says "${told}"`);
        await shot('start_refused_link');
        await Promise.all([page.waitForURL(/\/status$/), page.locator('a.button', { hasText: 'OK' }).click()]);
    });

    await door('the Start All form', async () => {
        await page.goto(at('start_all_commands'));
        const boxes = await page.locator('input[name=cid]').evaluateAll((all) => all.map((b) => b.value));
        expect(boxes.join() === `${opt.fine},${opt.gone}`, `the form lists the commands ${boxes.join()}`);
        await Promise.all([page.waitForURL(/\/message\?id=/),
                           page.locator('input[type=submit][value="Start"]').click()]);
        const told = await message();
        expect(told === opt.told, `Start All says "${told}"`);
        await shot('start_refused_all');
    });
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('start_refused_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'start refused run passed');
