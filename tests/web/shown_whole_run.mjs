// Drives the system's chromium (headless, 1366x768) through the pages of a
// report whose names a page cannot show as they are, and checks that each
// still leads the user to the right files: the category of an extension that
// is not UTF-8 (its bytes shown as "\xNN", as every name is) filters the view
// to the set of that extension; the set page of two copies whose paths differ
// only in their middle shows both paths whole, each readable in its cell;
// the command's errors page shows each error whole, the reason of the failed
// report save with it; on a narrow window both keep each wrapped column wide
// enough to read.
// Started by tests/pelmrs/web/PelmrsWebReportsTest.cpp with the server's
// address, the report (--rid), its command (--cid), the two long paths
// (--first, --second) and the path the failed save names (--reason).
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'rid', 'cid', 'first', 'second', 'reason', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);
const caption = async () => (await page.locator('div.caption').first().textContent()).trim();
// The cells of the table whose text the cell's width cuts.
const cutCells = (table) => page.locator(`table.${table} td`).evaluateAll(
    (cells) => cells.filter((td) => td.scrollWidth > td.clientWidth + 1 || td.scrollHeight > td.clientHeight + 1)
        .map((td) => td.innerText));

// Runs one part; a failed part is noted and the run goes on with the next.
let setPage = '';
const part = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot('shown_whole_failure').catch(() => {});
    }
};

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    await part('the category of an extension that is not UTF-8 filters to its set', async () => {
        await page.goto(at(`view_report?rid=${opt.rid}&rm=0`));
        const all = await page.locator('table.dup_sets tr').count();
        expect(await page.locator('table.filters tr', { hasText: '\ufffd' }).count() === 0,
               'a category shows a replacement character');
        const row = page.locator('table.filters tr', { hasText: '\\xe9T\\xe9 Files' });
        expect(await row.count() === 1, `${await row.count()} categories show the extension's bytes escaped`);
        await row.locator('input[name=filters]').check();
        await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Set Filter"]').click()]);
        const filtered = await caption();
        expect(filtered.endsWith(' - 1 Duplicate Files Set - Filter Active'), `the filtered view is "${filtered}"`);
        const shown = await page.locator('table.dup_sets tr a').allTextContents();
        // The set's path reads its bytes as the exports escape them.
        expect(shown.length === 1 && shown[0].includes('photo.\\xe9'),
               `the filter shows ${JSON.stringify(shown)} of ${all}`);
        expect(await row.locator('input[name=filters]').isChecked(), 'the category is not ticked after the filter');
        await shot('filter_not_utf8');
    });

    await part('the set of two copies whose paths differ in the middle: both paths whole', async () => {
        await page.goto(at(`view_report?rid=${opt.rid}&rm=0`));
        if (await page.locator('input[value="Clear Filter"]').count())
            await Promise.all([page.waitForNavigation(), page.locator('input[value="Clear Filter"]').click()]);
        await go(page.locator('table.dup_sets tr a', { hasText: 'same.dat' }), /\/view_dup_set\?/);
        const paths = await page.locator('table.dup_set tr td:nth-child(2)').allInnerTexts();
        const wanted = [opt.first, opt.second];
        expect(paths.length === 2 && wanted.every((p) => paths.includes(p)),
               `the set page shows ${JSON.stringify(paths)}`);
        const cutPaths = await cutCells('dup_set');
        expect(cutPaths.length === 0, `the set page cuts ${JSON.stringify(cutPaths)}`);
        await shot('set_paths_whole');
        setPage = page.url();
    });

    await part('the command\'s errors: each whole', async () => {
        await page.goto(at(`command_errors?cid=${opt.cid}`));
        const errors = await page.locator('table.errors tr').allInnerTexts();
        expect(errors.some((e) => e.includes(opt.reason) && e.includes('No such file or directory')),
               `the errors page shows ${JSON.stringify(errors)}`);
        const cutErrors = await cutCells('errors');
        expect(cutErrors.length === 0, `the errors page cuts ${JSON.stringify(cutErrors)}`);
        await shot('command_errors_whole');
    });

    await part('a narrow window: the paths and the errors keep room to be read', async () => {
        await page.setViewportSize({ width: 400, height: 768 });
        const wrapped = [['set', setPage, 'table.dup_set td:nth-child(2)', 'dup_set'],
                         ['errors', at(`command_errors?cid=${opt.cid}`), 'table.errors td:nth-child(n+4)', 'errors']];
        for (const [name, url, cells, table] of wrapped) {
            await page.goto(url);
            const widths = await page.locator(cells).evaluateAll((tds) => tds.map((td) => td.clientWidth));
            expect(widths.length > 0 && widths.every((w) => w >= 200),
                   `the ${name} page at 400px gives its wrapped cells ${JSON.stringify(widths)}px`);
            const cut = await cutCells(table);
            expect(cut.length === 0, `the ${name} page at 400px cuts ${JSON.stringify(cut)}`);
            // The header's links and clock stay on its dark bar when the
            // page is scrolled sideways to them.
            const [bar, last] = await page.locator('#header').evaluate((h) => [
                h.getBoundingClientRect().right,
                Math.max(...[...h.querySelectorAll('a, #stime')].map((e) => e.getBoundingClientRect().right))]);
            expect(last <= bar, `the ${name} page's header bar ends at ${bar}px, its last link or clock at ${last}px`);
            await shot(`narrow_${name}`);
        }
    });
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('shown_whole_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'shown whole run passed');
