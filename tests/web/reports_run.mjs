// Drives the system's chromium (headless) through the report pages of a
// running server: the report list (a report of a search with errors marked),
// a results view, a category filter,
// "Delete Duplicates" chosen for the filtered sets and carried out, the task
// page Completed, and the view listing the sets left; the report saved as a
// file with its link centred; then every page of a report whose names are
// hostile markup. Fails on any dialog, page error or
// Content-Security-Policy violation.
// Started by tests/pelmrs/web/PelmrsWebReportsTest.cpp with the server's address,
// the report to work on, the category to filter by and the hostile report.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'rid', 'category', 'hostile', 'partial', 'shots']);
const step = (text) => console.log(`-- ${text}`);

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);

const caption = async () => (await page.locator('div.caption').first().textContent()).trim();
const go = async (rest) => page.goto(new URL(rest, opt.url).href);

try {
    step('login');
    await go('login');
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);

    step('the report list leads to the results view');
    await go('view_reports');
    await shot('reports');
    // A search that completed with errors is marked, the mark shown whole.
    const marked = await page.locator(`a.nf[href^="view_report?rid=${opt.partial}&"]`).evaluate((a) => {
        const td = a.closest('tr').cells[1];
        return { text: td.innerText, cut: td.scrollWidth > td.clientWidth + 1 };
    });
    expect(marked.text.endsWith('[Completed With Errors]') && !marked.cut,
           `the report with errors reads "${marked.text}"${marked.cut ? ', cut' : ''}`);
    await Promise.all([page.waitForURL(/\/view_report\?rid=/),
                       page.locator(`a.nf[href^="view_report?rid=${opt.rid}&"]`).click()]);
    const all = await page.locator('table.dup_sets tr').count();
    expect(all >= 2, `the view shows ${all} sets`);
    await shot('results');

    step('a category filter');
    await page.locator(`input[name=filters][value="${opt.category}"]`).check();
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Set Filter"]').click()]);
    expect((await caption()).endsWith(' - Filter Active'), `caption: ${await caption()}`);
    const filtered = await page.locator('table.dup_sets tr').count();
    expect(filtered < all, `the filter left ${filtered} of ${all} sets`);
    await shot('filtered');

    step('"Delete Duplicates" for the filtered sets');
    await Promise.all([page.waitForURL(/\/select_removal_actions\?/), page.locator('input[value="Select Actions"]').click()]);
    await page.selectOption('#action_type', '3');
    expect(!(await page.locator('#action_value').isDisabled()), 'a move leaves no destination to enter');
    await page.selectOption('#action_type', '2');
    expect(await page.locator('#action_value').isDisabled(), 'a delete asks for a destination');
    await Promise.all([page.waitForURL(/\/view_report\?/), page.locator('input[type=submit][value="Select"]').click()]);
    expect(await page.locator('img[src="resources/dupset_sel_16px.png"]').count() === filtered,
           'not every filtered set has its files selected');
    await Promise.all([page.waitForURL(/\/execute_removal_actions\?/),
                       page.locator('input[value="Execute Actions"]').click()]);
    await shot('execute');
    await Promise.all([page.waitForURL(/\/task\?tid=/), page.locator('input[type=submit][value="Remove"]').click()]);
    await page.waitForFunction(() => {
        const node = document.querySelector('#status tr:nth-child(1) td:nth-child(2)');
        return node && node.textContent.trim() === 'Completed';
    }, null, { timeout: 120000 });
    await shot('task_completed');

    step('the view lists the sets left');
    await go(`view_report?rid=${opt.rid}&rm=0`);
    const left = await page.locator('table.dup_sets tr').count();
    expect(left === all - filtered, `${left} sets left of ${all}, ${filtered} removed`);
    expect(!(await caption()).endsWith(' - Filter Active'), 'the filter outlived the removal');
    await shot('left');

    step('the report saved as a file: its download link stands under the caption, centred');
    await go(`save_report?rid=${opt.rid}&rm=0`);
    await Promise.all([page.waitForURL(/\/wtask\?wt=/), page.locator('input[type=submit][value="Save"]').click()]);
    const download = page.locator('#status_string a');
    await download.waitFor({ timeout: 120000 });
    const linkBox = await download.boundingBox();
    const captionBox = await page.locator('div.caption').boundingBox();
    const middle = (box) => box.x + box.width / 2;
    expect(Math.abs(middle(linkBox) - middle(captionBox)) < 10,
           `the link stands at ${JSON.stringify(linkBox)} under the caption at ${JSON.stringify(captionBox)}`);
    await shot('report_saved');

    step('every page of the hostile report shows its names as text');
    const pages = ['view_reports', `view_report?rid=${opt.hostile}&rm=0`, `report_details?rid=${opt.hostile}&rm=0`,
                   `save_report?rid=${opt.hostile}&rm=0`];
    await go(`view_report?rid=${opt.hostile}&rm=0`);
    for (const href of await page.locator('table.dup_sets a').evaluateAll((as) => as.map((a) => a.getAttribute('href'))))
        pages.push(href);
    for (const rest of pages) {
        await go(rest);
        expect(await page.locator('body img[onerror], body svg').count() === 0, `markup from a name on ${rest}`);
    }
    await go(pages[pages.length - 1]);
    const text = await page.locator('table.dup_set').textContent();
    expect(text.includes('<img src=x onerror=alert(1)>.txt') || text.includes('"><svg onload=alert(2)>'),
           'the hostile names are not shown as text');
    await shot('hostile_set');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'reports browser run passed');
