// Drives the system's chromium (headless, 1366x768) through Delete All of the
// report list while one report's file cannot be removed (made immutable by
// the test): the page says how many went and names the report that stayed
// with the reason, and the list afterwards holds that report alone. Started
// by tests/pelmrs/web/PelmrsWebReportsTest.cpp with the server's address.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'kept', 'gone', 'why', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;
const gone = opt.gone.split(',');

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator) => Promise.all([page.waitForNavigation(), locator.click()]);
const listed = async () => page.locator('a.nf[href^="view_report?"]').evaluateAll(
    (links) => links.map((a) => new URL(a.href).searchParams.get('rid')));

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'));

    step('the report list holds every report');
    await page.goto(at('view_reports'));
    const before = await listed();
    expect(before.length === gone.length + 1 && [opt.kept, ...gone].every((rid) => before.includes(rid)),
           `the list holds ${before.join(',')}`);

    step('Delete All asks for every report');
    await go(page.locator('input[type=button][value="Delete All"]'));
    const question = await page.locator('.error_message').textContent();
    expect(question.includes(`delete the ${gone.length + 1} selected reports?`), `the question is "${question}"`);
    await go(page.locator('input[type=submit][value="Yes"]'));

    step('the answer says what went and names the report that stayed');
    const answer = await page.locator('.error_message').count() ? await page.locator('.error_message').textContent()
                                                                 : '';
    const said = `${gone.length} of ${gone.length + 1} selected reports deleted; not deleted: report ${opt.kept}: ` +
                 `${opt.why}; the report stays listed`;
    expect(answer.includes(said), `Delete All says "${answer}" at ${page.url()}, not "${said}"`);
    expect(!answer.includes('Cannot delete the selected reports'), `Delete All says none went: "${answer}"`);
    await shot('delete_all_kept');

    step('the list agrees');
    await page.goto(at('view_reports'));
    const after = await listed();
    expect(after.length === 1 && after[0] === opt.kept, `the list holds ${after.join(',')} after Delete All`);
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('delete_all_kept_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'delete all kept run passed');
