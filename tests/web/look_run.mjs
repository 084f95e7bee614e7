// Drives the system's chromium (headless, 1366x768) through every page a
// user reaches from the menus of a running server and checks what a user
// would see: no page error, console error, failed file or policy report on
// any page; every class a page uses has a rule of the style sheet; the
// results view of a large report shows its disk-space bars, its headings over
// their columns and its controls without scrolling; an error message stands
// inside the page frame with a way back, and a form post that ends in one
// leaves nothing to post again on Back. A screenshot of each page goes to
// --shots.
// Started by tests/pelmrs/web/PelmrsWebLookTest.cpp with the server's address,
// the large report (--big) and the report of many kinds of files (--mixed).
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'big', 'mixed', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const width = 1366, height = 768;

const { browser, page, problems, visited } = await openBrowser(opt.shots, { viewport: { width, height } });
// Any console error counts here, not only policy reports.
page.on('console', (message) => {
    if (message.type() === 'error' && !/Content.Security.Policy|CSP violation|Refused to/i.test(message.text()))
        problems.push(`console error on ${page.url()}: ${message.text()}`);
});
// A feed's poll cut short by leaving the page is not a failure.
page.on('requestfailed', (request) => {
    if (!request.isNavigationRequest() && request.failure()?.errorText !== 'net::ERR_ABORTED')
        problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`);
});

const at = (rest) => new URL(rest, opt.url).href;
const shotName = (url) => {
    const u = new URL(url);
    const name = (u.pathname.slice(1) || 'root') + u.search.replace(/token=[0-9a-f]+/, '').replace(/[^A-Za-z0-9]+/g, '_');
    return name.replace(/_+$/, '').slice(0, 120);
};
const shots = new Set();
const shot = async (name) => {
    let n = name, i = 2;
    while (shots.has(n))
        n = `${name}_${i++}`;
    shots.add(n);
    await page.screenshot({ path: `${opt.shots}/${n}.png` });
};

// The classes of the page's elements that no rule of its style sheets names.
const unstyledClasses = () => page.evaluate(() => {
    const selectors = [];
    const walk = (rules) => {
        for (const rule of rules) {
            if (rule.selectorText)
                selectors.push(rule.selectorText);
            if (rule.cssRules)
                walk(rule.cssRules);
        }
    };
    for (const sheet of document.styleSheets)
        walk(sheet.cssRules);
    const used = new Set();
    for (const element of document.querySelectorAll('[class]'))
        for (const name of element.classList)
            used.add(name);
    return [...used].filter((name) => !selectors.some((s) =>
        new RegExp(`\\.${name.replace(/[-]/g, '\\-')}(?![A-Za-z0-9_-])`).test(s)));
});

// What every page must show: the frame, styled classes, nothing outside the
// window's width.
const checkPage = async (label) => {
    expect(await page.locator('#header').count() === 1, `${label}: no page frame`);
    const unstyled = await unstyledClasses();
    if (unstyled.length)
        problems.push(`${label}: classes without a rule: ${unstyled.join(' ')}`);
    const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    if (wide > 1)
        problems.push(`${label}: the page is ${wide} px wider than the window`);
    // A cell of pictures alone that is too narrow for them shows the cut
    // as an ellipsis: a stray dot after the icon.
    const cut = await page.evaluate(() => [...document.querySelectorAll('td')]
        .filter((td) => td.querySelector('img') && !td.innerText.trim() && td.scrollWidth > td.clientWidth
                        && getComputedStyle(td).textOverflow === 'ellipsis')
        .map((td) => `${td.closest('table')?.className || '?'} column ${td.cellIndex + 1}`));
    if (cut.length)
        problems.push(`${label}: icon cells cut (a stray dot after the icon): ${[...new Set(cut)].join(', ')}`);
};
const visit = async (rest) => {
    const answer = await page.goto(at(rest));
    expect(answer && answer.status() < 400, `${rest}: answered ${answer && answer.status()}`);
    await page.waitForLoadState('load');
    await checkPage(rest);
    await shot(shotName(page.url()));
};

// The links and buttons of the page that lead to another page without
// changing anything (no token, no logout, no file).
const pageLinks = () => page.evaluate(() => {
    const out = [];
    for (const a of document.querySelectorAll('a[href]'))
        out.push(a.href);
    for (const b of document.querySelectorAll('[data-location]'))
        out.push(new URL(b.getAttribute('data-location'), location.href).href);
    return out.filter((href) => href.startsWith(location.origin + '/') && !/token=|logout|\/resources\/|\/reports\//.test(href));
});

// Each heading of the list's heading table starts where its column starts
// and is as wide.
const expectHeadingsOverColumns = async (list) => {
    const columns = await page.evaluate((name) => {
        const heads = [...document.querySelectorAll(`table.${name}_header th`)];
        const row = document.querySelector(`table.${name} tr`);
        const cells = row ? [...row.cells] : [];
        return { heads: heads.map((h) => [h.getBoundingClientRect().left, h.getBoundingClientRect().width]),
                 cells: cells.map((c) => [c.getBoundingClientRect().left, c.getBoundingClientRect().width]) };
    }, list);
    expect(columns.heads.length === columns.cells.length && columns.heads.length > 0,
           `${list}: ${columns.heads.length} headings over ${columns.cells.length} columns`);
    columns.heads.forEach(([left, w], i) => {
        const [cl, cw] = columns.cells[i];
        expect(Math.abs(left - cl) < 2 && Math.abs(w - cw) < 2,
               `${list}: heading ${i + 1} at ${left}+${w}, its column at ${cl}+${cw}`);
    });
};

try {
    step('login');
    await page.goto(at('login'));
    await checkPage('login');
    await shot('login');
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);

    step('every page reached through links and buttons from the status page');
    const seen = new Set();
    const queue = [at('status'), at('view_reports'), at(`view_report?rid=${opt.mixed}&rm=0`)];
    // Pages that differ only in their ids are one kind: one of each.
    const kind = (href) => {
        const u = new URL(href);
        return u.pathname + [...u.searchParams.keys()].sort().join(',');
    };
    const kinds = new Set();
    while (queue.length && seen.size < 200) {
        const href = queue.shift();
        if (seen.has(href) || kinds.has(kind(href)))
            continue;
        seen.add(href);
        kinds.add(kind(href));
        await visit(href);
        for (const next of await pageLinks())
            if (!seen.has(next) && !kinds.has(kind(next)))
                queue.push(next);
    }
    console.log(`   ${seen.size} pages:\n     ${[...seen].map((h) => new URL(h).pathname + new URL(h).search).join('\n     ')}`);
    for (const wanted of ['/settings', '/help', '/about', '/message_console', '/edit_command',
                          '/edit_command_actions', '/periodic_jobs', '/duplicates', '/view_dup_set', '/server_options'])
        expect([...seen].some((h) => new URL(h).pathname === wanted), `the links never led to ${wanted}`);

    step('the report folder field of the server options shows a long path and offers no change');
    await page.goto(at('server_options'));
    const folder = await page.locator('input[name=reports_dir]').evaluate((field) => ({
        field: field.getBoundingClientRect().width, cell: field.parentElement.clientWidth, readonly: field.readOnly }));
    expect(folder.readonly, 'the report folder field offers a change the server does not keep');
    expect(folder.field >= 400 && folder.field >= folder.cell - 40,
           `the report folder field is ${folder.field} px in a ${folder.cell} px column`);

    await page.goto(at('status'));
    const cid = await page.locator('#commands_table tr[cid]').first().getAttribute('cid');
    step('the action list looks as the rule list does');
    const looks = {};
    for (const [list, url] of [['rules', `edit_command_rules?cid=${cid}`], ['actions', `edit_command_actions?cid=${cid}`]]) {
        await page.goto(at(url));
        expect(await page.locator(`table#${list}_table, table.${list}`).count() === 1, `no list of ${list}`);
        looks[list] = await page.locator(`table#${list}_table, table.${list}`).evaluate((table) => {
            const s = (e) => getComputedStyle(e);
            const th = table.querySelector('th');
            const td = table.querySelector('tr:nth-child(2) td:nth-child(2)');
            return [s(table).backgroundColor, s(table).width, s(th).backgroundColor, s(th).color,
                    s(td).borderBottomStyle, s(td).textOverflow].join(' ');
        });
    }
    expect(looks.rules === looks.actions, `the action list looks "${looks.actions}", the rule list "${looks.rules}"`);

    step('the rule form with every rule type and every picker');
    for (const rules of [`edit_command_rules?cid=${cid}`]) {
        await page.goto(at(rules));
        await Promise.all([page.waitForURL(/add_command_rule\?/), page.locator('input[value="Add Rule"]').click()]);
        // A nested rule's form leads on to its own rule list: that type last.
        const types = (await page.locator('#rule_type option').evaluateAll((os) => os.map((o) => o.value)))
            .sort((a, b) => (a === '0') - (b === '0'));
        const names = await page.locator('#rule_type option').allTextContents();
        expect(new Set(names).size === names.length, `rule types offered under one name: ${names.join(', ')}`);
        for (const type of types) {
            if (await page.locator('#rule_type').inputValue() !== type)
                await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', type)]);
            await page.waitForLoadState('load');
            if (type === '0')
                break;
            await checkPage(`rule type ${type}`);
            await shot(`rule_type_${type}`);
            expect(await page.locator('tr[data-row=units] input').count() === 0, `rule type ${type}: units typed as a number`);
            const labels = await page.locator('tr.rule_value td:first-child').allTextContents();
            expect(new Set(labels).size === labels.length, `rule type ${type}: fields under one label: ${labels}`);
            // A value that a picker sets sits beside it as text, not as a field to type in.
            const typed = await page.locator('tr:has(input[data-submit-mode^="SELECT-"]) input[type=text]:not([readonly])').count();
            expect(typed === 0, `rule type ${type}: a picker's value is a field to type in`);
            const pickers = await page.locator('input[data-submit-mode^="SELECT-"]').evaluateAll(
                (bs) => bs.map((b) => b.getAttribute('data-submit-mode')));
            // The nested rules' picker is the rule list itself, seen above.
            for (const mode of pickers.filter((m) => m !== 'SELECT-NESTED-RULES')) {
                const back = page.url();
                await Promise.all([page.waitForNavigation(), page.locator(`input[data-submit-mode="${mode}"]`).click()]);
                await page.waitForLoadState('load');
                await checkPage(`picker ${mode}`);
                await shot(`picker_${mode.toLowerCase()}`);
                await page.goto(back);
            }
        }
    }

    step('the job form: the time of day stands beside "At:"');
    await page.goto(at('add_job'));
    await page.selectOption('#job_units', '3');
    const label = await page.locator('#job_time_label').boundingBox();
    const time = await page.locator('#job_time').boundingBox();
    expect(label && time && Math.abs(label.y + label.height / 2 - (time.y + time.height / 2)) < 6
           && time.x > label.x && time.x - (label.x + label.width) < 20,
           `"At:" at ${JSON.stringify(label)}, its field at ${JSON.stringify(time)}`);
    await shot('add_job_daily');

    step('the ad-hoc search form: centred, its path field wide');
    await page.goto(at('duplicates'));
    await page.selectOption('#duplicates_locations_mode', '1');
    const field = await page.locator('#duplicates_locations_value').boundingBox();
    const table = await page.locator('table.duplicates').boundingBox();
    expect(field && field.width >= 400, `the path field is ${field && field.width} px wide`);
    expect(table && Math.abs(table.x + table.width / 2 - width / 2) < 10, `the form is not centred: ${JSON.stringify(table)}`);
    await shot('duplicates_directories');

    step('the report list: headings over their columns');
    await visit('view_reports');
    await expectHeadingsOverColumns('reports');

    step('the results view of the large report');
    await visit(`view_report?rid=${opt.big}&rm=0`);
    const bars = await page.locator('div.pbar').evaluateAll((nodes) => nodes.map((n) => n.getBoundingClientRect().height));
    expect(bars.length > 0 && bars.every((h) => h > 0), `${bars.filter((h) => !(h > 0)).length} of ${bars.length} disk-space bars have no height`);
    for (const value of ['Set Filter', 'Select Actions', 'Execute Actions', 'Save Report']) {
        const box = await page.locator(`input[value="${value}"]`).boundingBox();
        expect(box && box.y >= 0 && box.y + box.height <= height, `"${value}" is not in view: ${JSON.stringify(box)}`);
    }
    await expectHeadingsOverColumns('dup_sets');
    // The sets scroll inside their area; the page itself does not.
    const scroll = await page.evaluate(() => ({ page: document.documentElement.scrollHeight,
                                                sets: document.querySelector('div.dup_sets')?.scrollHeight || 0 }));
    expect(scroll.page <= height + 1 && scroll.sets > height, `page ${scroll.page} px, sets ${scroll.sets} px`);

    step('the large report with a filter');
    await page.locator('input[name=filters]').first().check();
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Set Filter"]').click()]);
    await checkPage('filtered view');
    await shot('view_report_filtered');

    step('the three analyses');
    for (const type of ['0', '1', '2']) {
        await page.goto(at('view_reports'));
        await Promise.all([page.waitForNavigation(), page.locator('input[value="Analyze"]').click()]);
        await checkPage('analysis form');
        await shot('analyze_form');
        await page.selectOption('select[name=reports_analysis_type]', type);
        await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Analyze"]').click()]);
        await page.waitForLoadState('load');
        await checkPage(`analysis ${type}`);
        await shot(`analysis_${type}`);
        if (type === '2') {
            expect(await page.locator('#history_chart_data svg').count() === 1, 'the history chart is not drawn');
            // The y axis reads as values with their unit, left of the axis.
            const ticks = await page.locator('#history_chart_data svg text').allTextContents();
            expect(ticks.filter((t) => /^\d+ (MB|Files)$/.test(t)).length >= 2,
                   `the history chart's y axis has no labelled values: ${JSON.stringify(ticks)}`);
            // The newer search that completed with errors is named under the chart.
            const note = page.locator('#history_left_out');
            expect(await note.isVisible(), 'the history does not say which newer report it left out');
            const noteBox = await note.boundingBox();
            expect(noteBox && noteBox.y + noteBox.height <= height && noteBox.x + noteBox.width <= width,
                   `the left-out note is not in view: ${JSON.stringify(noteBox)}`);
        }
    }

    step('a refused form post: the message inside the frame, a way back, nothing posted again');
    await page.goto(at(`view_report?rid=${opt.mixed}&rm=0`));
    await Promise.all([page.waitForURL(/\/select_removal_actions\?/), page.locator('input[value="Select Actions"]').click()]);
    const form = page.url();
    await page.selectOption('#action_type', '2');
    expect(!(await page.getByText('Destination Directory:').isVisible()), 'a delete shows a destination label');
    await page.selectOption('#action_type', '3');
    expect(await page.getByText('Destination Directory:').isVisible(), 'a move hides its destination label');
    await page.fill('#action_value', '');
    const [answer] = await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Select"]').click()]);
    expect(/\/message\?id=/.test(page.url()), `the post was answered at ${page.url()}, not by a redirect`);
    expect(answer.request().redirectedFrom()?.method() === 'POST', 'the message page was not reached by a redirect');
    await checkPage('message');
    expect(await page.locator('.error_message').count() === 1, 'no error message');
    await shot('message_after_post');
    await page.goBack();
    expect(page.url() === form, `Back led to ${page.url()}`);
    await page.goForward();
    expect(/\/message\?id=/.test(page.url()) && (await page.locator('.error_message').count()) === 1,
           'the message is gone on Forward');
    await Promise.all([page.waitForNavigation(), page.locator('.way_back a', { hasText: 'Back' }).click()]);
    expect(page.url() === form, `the message's Back leads to ${page.url()}`);

    step('an error of a link: inside the frame, back to the page of the link');
    await page.goto(at('view_reports'));
    await page.goto(at('view_report?rid=4000000000&rm=0'), { referer: at('view_reports') });
    await checkPage('error of a link');
    await shot('message_of_link');
    await Promise.all([page.waitForNavigation(), page.locator('.way_back a, #content a.button').first().click()]);
    expect(/\/view_reports$/.test(page.url()), `the way back leads to ${page.url()}`);

    // Last: a failed login makes the next one from this address wait.
    step('a long message of the console is shown whole, wrapped in its column');
    const stranger = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width, height } });
    const other = await stranger.newPage();
    const name = 'a-user-name-that-no-account-has-'.padEnd(64, 'x');
    await other.goto(at('login'));
    await other.fill('input[name=username]', name);
    await other.fill('input[name=password]', 'not the password');
    await Promise.all([other.waitForLoadState('load'), other.locator('input[type=submit][value="Login"]').click()]);
    await stranger.close();
    await page.goto(at('message_console'));
    await checkPage('message console');
    const shown = await page.locator('table.messages td', { hasText: name }).first().evaluate((td) => ({
        text: td.innerText, cut: td.scrollWidth > td.clientWidth + 1 }));
    expect(shown.text.includes(`${name} from `) && shown.text.endsWith('(wrong user name or password)'),
           `the console shows "${shown.text}"`);
    expect(!shown.cut, `the console cuts "${shown.text}"`);
    await shot('message_console_long');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await page.screenshot({ path: `${opt.shots}/failure.png` }).catch(() => {});
} finally {
    await browser.close();
}

console.log(`screenshots: ${[...shots].join(' ')}`);
finish(problems, 'look run passed');
