// Drives the system's chromium (headless) through the pages that list
// commands and reports, and checks what a user reads in their columns: the
// status page and the start-all form show each input of a command whole on
// a line of its own (four inputs under one parent, which a cut would make
// read alike), with all of them in the cell's tooltip; at 600 and 480 pixels
// wide every heading of those pages and of the report's set list keeps its
// whole text, each clear of the next (the page scrolls sideways instead), and
// each set's original file reads to its end, none alike, whole on hover.
// Started by tests/pelmrs/web/PelmrsWebLookTest.cpp with the server's
// address, the report (--rid) and the command's inputs (--inputs, joined by
// '|').
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'rid', 'inputs', 'shots']);
const inputs = opt.inputs.split('|');
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

const part = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot('columns_failure').catch(() => {});
    }
};

// The inputs cell of the page's one command row: its lines, whether its
// text overflows the cell, and its tooltip.
const inputsCell = async (selector) => page.locator(selector).first().evaluate((td) => ({
    lines: [...td.querySelectorAll('div')].map((d) => d.innerText),
    cut: td.scrollWidth > td.clientWidth + 1 || td.scrollHeight > td.clientHeight + 1,
    title: td.getAttribute('title'),
}));

// Headings of the page whose text its box cuts, or that run into the next.
const crampedHeadings = async () => page.locator('#content th').evaluateAll((ths) => {
    const out = [];
    for (const th of ths) {
        const text = th.innerText.trim();
        if (!text)
            continue;
        const range = document.createRange();
        range.selectNodeContents(th);
        const textWidth = range.getBoundingClientRect().width;
        const box = th.getBoundingClientRect();
        const style = getComputedStyle(th);
        const room = box.width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        if (textWidth > room + 1 || th.scrollWidth > th.clientWidth + 1)
            out.push(`${text} (${Math.round(textWidth)}px of text in ${Math.round(room)}px)`);
    }
    return out;
});

try {
    step('login');
    await logIn(page, opt);

    const wholeInputs = async (where, selector) => {
        const cell = await inputsCell(selector);
        expect(JSON.stringify(cell.lines) === JSON.stringify(inputs),
               `${where} shows the inputs as ${JSON.stringify(cell.lines)}`);
        expect(!cell.cut, `${where} cuts its inputs ${JSON.stringify(cell.lines)}`);
        expect(cell.title === inputs.join(', '), `${where}'s tooltip is "${cell.title}"`);
    };

    await part('the status page: each input whole', async () => {
        await page.goto(at('status'));
        await wholeInputs('the status page', 'table.commands td.paths');
        await shot('status_inputs_whole');
    });

    await part('the start-all form: each input whole', async () => {
        await page.goto(at('start_all_commands'));
        await wholeInputs('the start-all form', 'table.start_commands td.paths');
        await shot('start_all_inputs_whole');
    });

    const pages = [['status', 'status'], ['start_all', 'start_all_commands'],
                   ['report', `view_report?rid=${opt.rid}&rm=0`], ['reports', 'view_reports']];
    for (const width of [600, 480]) {
        await part(`${width}px wide: every heading whole`, async () => {
            await page.setViewportSize({ width, height: 768 });
            // Every page is looked at; the cramped ones are told together.
            const cut = [];
            for (const [name, url] of pages) {
                await page.goto(at(url));
                const cramped = await crampedHeadings();
                if (cramped.length)
                    cut.push(`the ${name} page cuts ${JSON.stringify(cramped)}`);
                if (name === 'status') {
                    const cell = await inputsCell('table.commands td.paths');
                    if (cell.cut || cell.lines.length !== inputs.length)
                        cut.push(`the status page shows ${JSON.stringify(cell.lines)}`);
                }
                if (name === 'report') {
                    // Each set's original reads whole to its end (the sets
                    // differ there), none alike, the whole path on hover.
                    const rows = await page.locator('table.dup_sets td:nth-child(2)').evaluateAll((tds) => tds.map(
                        (td) => ({ text: td.innerText.trim(), cut: td.scrollWidth > td.clientWidth + 1,
                                   title: td.querySelector('a')?.getAttribute('title') ?? '' })));
                    const texts = rows.map((r) => r.text);
                    if (rows.some((r) => r.cut) || new Set(texts).size !== texts.length)
                        cut.push(`the report page shows the originals as ${JSON.stringify(texts)}`);
                    const untitled = rows.filter((r) => !r.title.startsWith('/') || !r.title.endsWith(r.text.slice(-12)));
                    if (untitled.length)
                        cut.push(`the report page's originals have the titles ${JSON.stringify(untitled)}`);
                }
                await shot(`narrow_${width}_${name}`);
            }
            expect(cut.length === 0, `at ${width}px: ${cut.join('; ')}`);
        });
    }
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('columns_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'columns run passed');
