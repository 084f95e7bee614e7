// Drives the system's chromium (headless) through the stop of a command
// whose search has ended while its report save waits: the command's page
// and, as soon as the command runs, its Stop (--via command) or the status
// page's Stop All (--via all), then, once the test says the save waits, the
// question's Yes. The page that answers says what the stop did, in the
// server's words, inside the frame with a way back (to the command, or to
// the status), and the command's page still shows it running: its save
// goes on. Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the
// server's address, the command's id, the words it expects, the file it
// makes once the command's page is open and the file that says the save
// waits.
import { existsSync, writeFileSync } from 'node:fs';
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'said', 'ready', 'go', 'shots']);
const step = (text) => console.log(`-- ${text}`);

const all = opt.via === 'all';
const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);
const statusCell = '#status tr:nth-child(1) td:nth-child(2)';

try {
    step('login');
    await page.goto(new URL('login', opt.url).href);
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);

    // The save waits on the database only for the driver's busy time-out:
    // all that can come before it does. The command's page follows its
    // status; the test starts the command once the page is open, and the
    // question of its Stop is asked as soon as the command runs.
    step('the command\'s page, then its Stop as soon as the command runs');
    await page.goto(new URL(`command?cid=${opt.cid}`, opt.url).href);
    writeFileSync(opt.ready, 'ready\n');
    await page.waitForFunction((sel) => document.querySelector(sel)?.textContent.trim() === 'Running', statusCell,
                               { timeout: 120000 });
    if (all) {
        await page.goto(new URL('status', opt.url).href);
        await Promise.all([page.waitForURL(/\/stop_all_commands$/), page.locator('input[value="Stop All"]').click()]);
    } else {
        await Promise.all([page.waitForURL(/\/stop_command\?cid=/), page.locator('input[value="Stop"]').click()]);
    }

    step('its search has ended, its report save waits: Yes');
    // The test makes the file "go" names once the save waits.
    const started = Date.now();
    while (!existsSync(opt.go)) {
        expect(Date.now() - started < 180000, 'the save never waited');
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Yes"]').click()]);
    const message = page.locator('.error_message p').first();
    const said = await message.textContent({ timeout: 10000 }).catch(() => null);
    expect(said !== null, `no message: the browser is at ${page.url()}`);
    expect(said.trim() === opt.said, `the page says: ${said}`);
    await shot('stop_not_stopped');

    step(`its way back leads to the ${all ? 'status' : 'command'}; the command still runs`);
    await Promise.all([page.waitForURL(all ? /\/status$/ : /\/command\?cid=/),
                       page.locator('.error_message a', { hasText: 'OK' }).click()]);
    if (all)
        await page.goto(new URL(`command?cid=${opt.cid}`, opt.url).href);
    expect((await page.locator(statusCell).textContent()).trim() === 'Running', 'the command no longer runs');
    await shot('stop_not_stopped_back');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'stop run passed');
