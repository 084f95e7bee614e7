// Drives the system's chromium (headless, 1366x768) through the pages of a
// running server that a browser shows without a session or after its session
// ended, counting console errors, refused answers and failed requests:
//   - the root page without a session names no command and no folder
//     (--hidden: the texts it must not show, ';' between them), asks no feed
//     and meets no refusal;
//   - the status page and a command page (--cid) open in two tabs while the
//     session ends in a third (Logout): each stops asking its feed after the
//     one refusal that tells it, puts away what it showed and says that the
//     session has ended, with a Login link that leads to the login form.
// Started by tests/pelmrs/web/PelmrsWebPagesTest.cpp.
import { expect, finish, noteFailure, openBrowser, options, watchRefusals } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'hidden', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;
const hidden = opt.hidden.split(';');
// Longer than several polls of a page (one a second), so that a page that
// still asked would be seen asking.
const kQuiet = 3500;

const { browser, context, page, problems, visited, shot } = await openBrowser(opt.shots,
                                                                             { viewport: { width: 1366, height: 768 } });
// The feed requests of a page, by its address.
const feeds = (tab) => {
    const asked = [];
    tab.on('request', (request) => {
        if (['xhr', 'fetch'].includes(request.resourceType()))
            asked.push(request.url());
    });
    return asked;
};
const noted = [];

try {
    step('the root page without a session');
    const rootSeen = watchRefusals(page);
    const rootAsked = feeds(page);
    await page.goto(at(''));
    await page.waitForTimeout(kQuiet);
    const text = await page.locator('body').innerText();
    for (const name of hidden)
        expect(!text.includes(name) && !(await page.content()).includes(name), `the root page shows "${name}"`);
    expect(await page.locator('input[value="Login"]').count() === 1, 'the root page offers no Login');
    expect(rootAsked.length === 0, `the root page asked ${rootAsked.join(' ')}`);
    await shot('root_without_session');
    noted.push(...rootSeen.errors, ...rootSeen.refused, ...rootSeen.failed);

    step('login; the status page and a command page in two tabs');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);
    const tabs = [{ name: 'status', tab: page, url: at('status') },
                  { name: 'command', tab: await context.newPage(), url: at(`command?cid=${opt.cid}`) }];
    for (const t of tabs) {
        t.seen = t.tab === page ? watchRefusals(page) : watchRefusals(t.tab);
        t.asked = feeds(t.tab);
        await t.tab.goto(t.url);
        // Each page asks its feed and is answered before the session ends.
        await t.tab.waitForResponse((r) => ['xhr', 'fetch'].includes(r.request().resourceType()) && r.status() === 200,
                                    { timeout: 60000 });
    }
    expect(await page.locator('#commands_table').count() === 1, 'the status page lists no commands');

    step('the session ends in a third tab');
    const other = await context.newPage();
    await other.goto(at('status'));
    await Promise.all([other.waitForURL((u) => new URL(u).pathname === '/'),
                       other.locator('a', { hasText: 'Logout' }).click()]);
    await other.close();

    for (const t of tabs) {
        step(`the ${t.name} page says that the session has ended`);
        await t.tab.waitForSelector('#session_ended', { timeout: 60000 });
        const asked = t.asked.length;
        await t.tab.waitForTimeout(kQuiet);
        expect(t.asked.length === asked, `the ${t.name} page went on asking: ${t.asked.slice(asked).join(' ')}`);
        const shown = await t.tab.locator('body').innerText();
        expect(shown.includes('Your session has ended.'), `the ${t.name} page does not say that the session ended`);
        for (const name of hidden)
            expect(!shown.includes(name), `the ${t.name} page still shows "${name}"`);
        expect(await t.tab.locator('#header .header_menu a').count() === 0, `the ${t.name} page keeps its menu`);
        await t.tab.screenshot({ path: `${opt.shots}/${t.name}_session_ended.png` });
        // The one refusal that told the page, and the browser's one line
        // on it: nothing else.
        const refused = t.seen.refused.filter((r) => !/^40[13] GET /.test(r) || !t.asked.includes(r.split(' ')[2]));
        expect(t.seen.refused.length === 1 && refused.length === 0,
               `the ${t.name} page met these refusals: ${t.seen.refused.join(' | ')}`);
        const errors = t.seen.errors.filter((e) => !/Failed to load resource: .* 40[13]/.test(e));
        expect(t.seen.errors.length <= 1 && errors.length === 0,
               `console errors on the ${t.name} page: ${t.seen.errors.join(' | ')}`);
        noted.push(...t.seen.failed);
    }

    step('the Login link leads to the login form');
    await Promise.all([page.waitForURL(/\/login$/), page.locator('#content a', { hasText: 'Login' }).click()]);
    expect(await page.locator('input[name=password]').count() === 1, 'no login form');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

problems.push(...noted);
finish(problems, 'session run passed');
