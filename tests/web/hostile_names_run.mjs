// Drives the system's chromium (headless, 1366x768) through every page that
// shows a file's name or path, for a report whose sets are the hostile names
// (each a searched directory holding the name and a twin of it), searched by
// a command whose name holds a direction mark. Each page shows each name in
// the one escaped form and nothing a person could read as another name: no
// replacement character, no raw direction mark, noncharacter or control.
// Then every set's duplicates are deleted; the test that started the run
// checks on disk that each of caf\xe9 and caf\xe8 lost its own duplicate.
// Started by tests/pelmrs/web/PelmrsWebReportsTest.cpp with the server's
// address, the report (--rid), the command (--cid) and a JSON file of the
// names' labels and shown forms (--names).
import { readFileSync } from 'node:fs';
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'rid', 'cid', 'names', 'shots']);
const names = JSON.parse(readFileSync(opt.names, 'utf8'));
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

// What a person could read as another name: a replacement character where a
// name had bytes, a direction mark, a noncharacter, a control character.
const kRaw = /[\ufffd\u202e\u200e\u200f\u2066-\u2069\ufffe\uffff\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/u;
const rawIn = (text) => {
    const m = kRaw.exec(text);
    return m ? `U+${m[0].codePointAt(0).toString(16).padStart(4, '0')} near "${text.slice(Math.max(0, m.index - 30), m.index + 10)}"` : '';
};
const bodyText = async () => page.locator('body').innerText();

// Runs one door; a failed door is noted and the run goes on with the next.
const door = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot(`hostile_failure_${text.replace(/\W+/g, '_')}`).catch(() => {});
    }
};
// Opens a page and checks that it shows nothing raw.
const visit = async (rest) => {
    await page.goto(at(rest));
    const text = await bodyText();
    const raw = rawIn(text);
    expect(!raw, `${rest} shows ${raw}`);
    return text;
};

try {
    step('login');
    await logIn(page, opt);

    await door('the status page: the command and its inputs', async () => {
        const text = await visit('status');
        expect(text.includes('Sweep\\u202eevil'), 'the command\'s name is not shown escaped on the status page');
        await shot('hostile_status');
    });

    await door('the command list and the reports list: the command\'s name', async () => {
        for (const rest of ['commands', 'view_reports']) {
            const text = await visit(rest);
            expect(text.includes('Sweep\\u202eevil'), `${rest} does not show the command's name escaped`);
        }
        await shot('hostile_reports');
    });

    let setLinks = [];
    await door('the results view: each set\'s original and the category list', async () => {
        await visit(`view_report?rid=${opt.rid}&rm=0`);
        const originals = await page.locator('table.dup_sets tr a').allInnerTexts();
        // The list shortens a path in its middle: the name's end shows.
        for (const n of names)
            expect(originals.some((o) => o.endsWith(n.shown.slice(-16))),
                   `the results view shows ${n.label} as none of ${JSON.stringify(originals)}`);
        const categories = await page.locator('table.filters td:nth-child(2)').allInnerTexts();
        expect(categories.length > 0, 'the view lists no categories');
        setLinks = await page.locator('table.dup_sets tr a')
            .evaluateAll((as) => as.map((a) => [a.innerText, a.getAttribute('href')]));
        await shot('hostile_results');
    });

    await door('each set page: both paths whole, and its removal action page', async () => {
        const shownPaths = [];
        for (const [, href] of setLinks) {
            await visit(href);
            shownPaths.push(...await page.locator('table.dup_set tr td:nth-child(2)').allInnerTexts());
            await visit(href.replace('view_dup_set', 'set_removal_action'));
        }
        for (const n of names) {
            const copies = shownPaths.filter((p) => p.endsWith(`/${n.shown}`));
            expect(copies.length === 2, `the set pages show ${n.label} ${copies.length} times as "${n.shown}"`);
        }
        const twins = shownPaths.filter((p) => p.endsWith('/caf\\xe9.txt') || p.endsWith('/caf\\xe8.txt'));
        expect(new Set(twins).size === 4, `caf\\xe9 and caf\\xe8 read alike: ${JSON.stringify(twins)}`);
    });

    await door('each look-alike marks its own original, then every set\'s duplicates deleted', async () => {
        // The oldest copy is the original: the twin of caf\\xe9, the first
        // copy of caf\\xe8.
        for (const [name, kept] of [['caf\\xe9.txt', '/twin/caf\\xe9.txt'], ['caf\\xe8.txt', '/caf\\xe8.txt/caf\\xe8.txt']]) {
            const [, href] = setLinks.find(([text]) => text.endsWith(`/${name}`));
            await visit(href);
            const marked = await page.locator('table.dup_set tr:has(img[title="Original File"]) td:nth-child(2)')
                .allInnerTexts();
            expect(marked.length === 1 && marked[0].endsWith(kept), `the set of ${name} marks ${JSON.stringify(marked)}`);
            await shot(`hostile_set_cafe${name[6]}`);
        }
        await visit(`view_report?rid=${opt.rid}&rm=0`);
        await go(page.locator('input[value="Select Actions"]'), /\/select_removal_actions\?/);
        await page.selectOption('#action_type', '2');
        await go(page.locator('input[type=submit][value="Select"]'), /\/view_report\?/);
        await go(page.locator('input[value="Execute Actions"]'), /\/execute_removal_actions\?/);
        const confirm = await bodyText();
        expect(confirm.includes(`${names.length} Duplicate Files,`), `the confirmation reads "${confirm}"`);
        await shot('hostile_confirm');
        await go(page.locator('input[type=submit][value="Remove"]'), /\/task\?tid=/);
        await page.waitForFunction(() => {
            const node = document.querySelector('#status tr:nth-child(1) td:nth-child(2)');
            return node && node.textContent.trim() === 'Completed';
        }, null, { timeout: 120000 });
        const raw = rawIn(await bodyText());
        expect(!raw, `the task page shows ${raw}`);
        await shot('hostile_removed');
    });
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('hostile_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'hostile names run passed');
