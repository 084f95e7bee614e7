// Drives the system's chromium (headless) through a removal the server
// cannot start (the test made the reports directory immutable, so the
// report with the chosen actions cannot be written): "Delete Duplicates"
// chosen for every set, Execute Actions, Remove; the page says it cannot
// start the removal task and gives the server's reason, and no task page
// follows. Prints the words shown ("said: ...") for the test to check.
// Started by tests/pelmrs/web/PelmrsWebReportsTest.cpp with the server's
// address, the report and a part of the reason the page must show.
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'rid', 'reason', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);

try {
    step('login');
    await logIn(page, opt);

    step('"Delete Duplicates" for every set');
    await page.goto(at(`view_report?rid=${opt.rid}&rm=0`));
    await Promise.all([page.waitForURL(/\/select_removal_actions\?/), page.locator('input[value="Select Actions"]').click()]);
    await page.selectOption('#action_type', '2');
    await Promise.all([page.waitForURL(/\/view_report\?/), page.locator('input[type=submit][value="Select"]').click()]);
    await Promise.all([page.waitForURL(/\/execute_removal_actions\?/),
                       page.locator('input[value="Execute Actions"]').click()]);

    step('Remove is refused with the reason');
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Remove"]').click()]);
    const error = page.locator('.error_message p');
    const said = (await error.count()) ? (await error.first().textContent()).trim() : '';
    console.log(`said: ${said}`);
    expect(said.startsWith('Cannot Start Duplicates Removal Task (') && said.includes(opt.reason),
           `the removal says "${said}" at ${page.url()}`);
    expect(!/\/task\?tid=/.test(page.url()), `a removal task started: ${page.url()}`);
    await shot('removal_refused');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('removal_refused_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'removal refused run passed');
