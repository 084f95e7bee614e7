// Drives the system's chromium (headless) through the web interface of a
// running server: login, the cookie's flags, a command started whose row and
// page turn Completed through the feeds, a task stopped, errors saved, logout.
// Fails on any dialog, page error or Content-Security-Policy violation.
// Started by tests/pelmrs/web/PelmrsWebPagesTest.cpp with the server's address and
// the ids of the commands it made.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'quick', 'slow', 'erring', 'shots']);
const step = (text) => console.log(`-- ${text}`);

// visited also holds each page's answer, shown when the run fails.
const { browser, context, page, problems, visited, shot } = await openBrowser(opt.shots, { acceptDownloads: true });
page.on('response', (response) => {
    if (response.request().isNavigationRequest())
        visited.push(`  -> ${response.status()} ${response.headers()['location'] || ''}`);
});

const cellText = async (selector) => (await page.locator(selector).textContent()).trim();
const waitForCell = async (selector, texts, timeout = 120000) => {
    await page.waitForFunction(([sel, wanted]) => {
        const node = document.querySelector(sel);
        return node && wanted.includes(node.textContent.trim());
    }, [selector, texts], { timeout });
};
const statusRowCell = (id, cell) => `#commands_table tr[cid="${id}"] td:nth-child(${cell})`;
const commandStatusCell = '#status tr:nth-child(1) td:nth-child(2)';

try {
    step('the public root page');
    await page.goto(opt.url);
    await shot('root');
    expect(await page.locator('#commands_status').getAttribute('sid') === 'NA', 'root page has a session');
    expect(await page.locator('a[href^="start_command"]').count() === 0, 'root page shows tools');
    // Without a session no command is named, not even as text.
    expect(await page.locator('#commands_table').count() === 0, 'root page lists the commands');
    expect(!(await page.locator('body').innerText()).includes('<img src=x'), 'root page names a command');

    step('login');
    await page.locator('input[value="Login"]').click();
    await page.waitForURL(/\/login$/);
    await shot('login');
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);
    const cookies = await context.cookies();
    const sid = cookies.find((c) => c.name === 'sid');
    expect(sid, 'no session cookie');
    expect(sid.httpOnly && sid.secure && sid.sameSite === 'Strict' && sid.path === '/',
           `cookie flags: ${JSON.stringify({ ...sid, value: undefined })}`);
    expect(!(await page.content()).includes(sid.value), 'the session id is in the page');
    expect(!(await page.evaluate(() => document.cookie)).includes('sid='), 'the cookie is readable by scripts');
    await shot('status');
    const hostile = page.locator('#commands_table td', { hasText: '<img src=x' });
    expect(await hostile.count() === 1, 'the hostile name is not shown as text');
    // Counts and sizes line up on the right, their headings with them; the
    // names stay on the left.
    const align = (selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).textAlign, selector);
    for (const n of [5, 6, 7]) {
        expect(await align(`table.commands_header th:nth-child(${n})`) === 'right', `heading ${n} is not on the right`);
        expect(await align(statusRowCell(opt.quick, n)) === 'right', `column ${n} is not on the right`);
    }
    expect(await align(statusRowCell(opt.quick, 2)) !== 'right', 'the names are on the right');
    // After a refresh from the feed an idle command still offers its start.
    await page.waitForSelector(`#commands_table tr[cid="${opt.quick}"][data-tstatus]`, { state: 'attached' });
    expect(await page.locator(`#ctrl_${opt.quick} img`).getAttribute('title') === 'Start Command',
           'an idle command offers a stop after the feed refreshed its row');

    step('a command started from the status page turns Completed through the feeds');
    await Promise.all([page.waitForURL(/\/command\?cid=/), page.locator(`#ctrl_${opt.quick}`).click()]);
    console.log(`   at ${page.url()}`);
    await waitForCell(commandStatusCell, ['Completed'], 30000);
    await shot('command_completed');
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[value="Close"]').click()]);
    await waitForCell(statusRowCell(opt.quick, 4), ['Completed']);
    expect(await page.locator(`#ctrl_${opt.quick} img`).getAttribute('title') === 'Start Command',
           'a completed command offers no start');

    step('a long command runs; its row turns Running and its task is stopped');
    await Promise.all([page.waitForURL(/\/command\?cid=/), page.locator(`#ctrl_${opt.slow}`).click()]);
    await waitForCell(commandStatusCell, ['Running']);
    await shot('command_running');
    await page.goto(new URL('status', opt.url).href);
    await waitForCell(statusRowCell(opt.slow, 4), ['Running']);
    await page.waitForFunction((id) => document.querySelector(`#ctrl_${id} img`).title === 'Stop Command', opt.slow);
    const tid = await page.evaluate(async (id) => {
        const xml = new DOMParser().parseFromString(await (await fetch('commands')).text(), 'text/xml');
        return [...xml.getElementsByTagName('command')].find((c) => c.getAttribute('id') === id).getAttribute('tid');
    }, opt.slow);
    await page.goto(new URL(`task?tid=${tid}`, opt.url).href);
    await waitForCell(commandStatusCell, ['Running']);
    await shot('task_running');
    await Promise.all([page.waitForURL(/\/stop_task\?tid=/), page.locator('input[value="Stop"]').click()]);
    await shot('stop_task_confirm');
    await Promise.all([page.waitForURL(/\/task\?tid=/), page.locator('input[type=submit][value="Yes"]').click()]);
    await waitForCell(commandStatusCell, ['Canceled']);
    await shot('task_stopped');

    step('errors of a run are listed and saved');
    await page.goto(new URL('status', opt.url).href);
    await Promise.all([page.waitForURL(/\/command\?cid=/), page.locator(`#ctrl_${opt.erring}`).click()]);
    await waitForCell(commandStatusCell, ['Completed', 'Failed']);
    await Promise.all([page.waitForURL(/\/command_errors\?cid=/), page.locator('input[value="Errors"]').click()]);
    expect((await page.content()).includes('locked-file'), 'the error list does not name the unreadable file');
    await shot('command_errors');
    await Promise.all([page.waitForURL(/\/save_command_errors\?/), page.locator('input[value="Save"]').click()]);
    await shot('errors_saved');
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.locator('a[href$="_errors.txt"]').click()]);
    const saved = await download.path();
    const { readFileSync } = await import('node:fs');
    expect(readFileSync(saved, 'utf8').includes('locked-file'), 'the saved list does not name the unreadable file');

    step('logout ends the session');
    await page.goto(new URL('status', opt.url).href);
    await Promise.all([page.waitForURL((u) => u.pathname === '/'), page.locator('a', { hasText: 'Logout' }).click()]);
    expect(!(await context.cookies()).some((c) => c.name === 'sid' && c.value), 'the cookie outlived the logout');
    await page.goto(new URL('status', opt.url).href);
    expect((await page.content()).includes('Session ID is missing.'), 'the status page opened after logout');
    await shot('after_logout');
} catch (error) {
    noteFailure(problems, page, visited, error);
    console.log(`   feed: ${await page.evaluate(async () => (await fetch('commands')).text()).catch(() => '')}`);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'browser run passed');
