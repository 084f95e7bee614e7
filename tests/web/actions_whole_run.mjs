// Drives the system's chromium (headless, 1366x768, then 800 and 600 wide) to a
// command's removal action list whose actions name directories that differ
// only in their middle, and checks that each row shows its action whole:
// the texts given (--first, --second: each row's text as it must read) stand
// in the cells as they are, none cut at its cell's edge.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address and the command (--cid).
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'first', 'second', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);

    for (const width of [1366, 800, 600]) {
        step(`the action list, ${width} px wide`);
        await page.setViewportSize({ width, height: 768 });
        await page.goto(at(`edit_command_actions?cid=${opt.cid}`));
        const cells = page.locator('#actions_table tr td:nth-child(2)');
        const texts = (await cells.allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim());
        expect(texts.length === 2 && texts[0] === opt.first && texts[1] === opt.second,
               `the actions read ${JSON.stringify(texts)}`);
        const cut = await cells.evaluateAll((tds) => tds.filter((td) => td.scrollWidth > td.clientWidth + 1)
            .map((td) => td.innerText));
        expect(cut.length === 0, `cut at the cell's edge: ${JSON.stringify(cut)}`);
        await shot(`actions_whole_${width}`);
    }
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('actions_whole_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'actions whole run passed');
