// Walks every page the server's web interface serves, as a logged-in admin
// in the system's chromium, and checks that none shows a name raw or lossy:
// a replacement character where a name had a byte that is not UTF-8, a raw
// control character, direction mark, invisible or format character or
// noncharacter, or an escape cut in two by a shortening. Each page's text
// (its title, every text node, hidden ones too) and its title attributes are
// read, and so is every XML feed the page's scripts fetch.
//
// The walk finds the pages itself, from the status page: every link and
// button that leads to an address, and every control that posts a form
// (each option of a select that posts on change), with the form's boxes
// ticked. It leaves alone what would end the walk or take away what it
// walks over: the logout, and the posts and token links of the pages that
// delete, stop, restart, restore, clear or search every disk; it carries
// out removals last. A form that holds a text field showing a value is not
// posted either: posting it would write the shown value back, which is the
// forms' own tests' matter.
//
// Started by tests/pelmrs/web/PelmrsWebNameWalkTest.cpp with the server's
// address and a JSON file of the names' labels and shown forms (--names),
// each of which some page must show. Prints every door it went through and
// every finding, grouped by page.
import { readFileSync } from 'node:fs';
import { finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'names', 'shots']);
const names = JSON.parse(readFileSync(opt.names, 'utf8'));
const origin = new URL(opt.url).origin;
const step = (text) => console.log(`-- ${text}`);

// Pages the walk never posts to, nor opens through a link with a token
// (the ad-hoc search would search every disk).
const kActing = /^(logout|restart_server|restore_configuration|duplicates|stop_.*|delete_.*|clear_.*)$/;
// Posts the walk makes last, once every other page was walked: a removal
// changes the files the reports name.
const kLast = /^execute_removal_actions$/;
// Files, not pages.
const kFiles = /^(resources|reports|favicon\.ico)$/;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
// Hundreds of pages on a loaded machine: a slow one is waited for.
page.setDefaultTimeout(120000);

// What a person could read as another name, or as no name at all.
//   - U+FFFD: a byte the page could not show;
//   - C0 controls but the blanks of the page's own layout, DEL, C1;
//   - the invisible characters: format characters (Cf: direction marks,
//     zero-width spaces and joiners, the byte order mark, the soft hyphen,
//     tags), the line and paragraph separators and the blanks other than
//     the space and the no-break space of the page's own layout;
//   - noncharacters.
const kRaw = new RegExp('[\\ufffd\\u0000-\\u0008\\u000b\\u000c\\u000e-\\u001f\\u007f-\\u009f' +
                        '\\p{Cf}\\u2028\\u2029\\u1680\\u2000-\\u200a\\u202f\\u205f\\u3000' +
                        '\\ufdd0-\\ufdef\\ufffe\\uffff\\u{1fffe}\\u{1ffff}\\u{10fffe}\\u{10ffff}]', 'u');
// A tab or line end inside a word: a name's own, never the page's layout.
const kRawBlank = /\S[\t\n\r]+\S/;

const codeOf = (c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
const near = (text, index) => JSON.stringify(text.slice(Math.max(0, index - 24), index + 16));

// What is wrong with one text, or ''. A backslash of a shown name starts
// one of its escapes; any other is a name's raw backslash or an escape that
// a shortening cut.
function fault(text) {
    let m = kRaw.exec(text);
    if (m)
        return `${codeOf(m[0])} near ${near(text, m.index)}`;
    m = kRawBlank.exec(text);
    if (m)
        return `a raw ${codeOf(m[0].trim() ? m[0][1] : ' ')} near ${near(text, m.index)}`;
    for (let i = text.indexOf('\\'); i >= 0; i = text.indexOf('\\', i)) {
        const rest = text.slice(i + 1);
        const length = /^[\\ntr]/.test(rest) ? 2
                       : /^x[0-9a-f]{2}/.test(rest) ? 4
                       : /^u[0-9a-f]{4}/.test(rest) ? 6
                       : /^U[0-9a-f]{8}/.test(rest) ? 10 : 0;
        if (!length)
            return `a backslash that starts no escape (raw, or an escape cut) near ${near(text, i)}`;
        i += length;
    }
    return '';
}

// The page's texts: its title, each text node (hidden or not, option texts
// too; not scripts and styles) and each title attribute.
const pageTexts = () => page.evaluate(() => {
    const out = [{ where: 'the document title', text: document.title }];
    const walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const parent = n.parentElement;
        if (!parent || ['SCRIPT', 'STYLE'].includes(parent.tagName) || !n.data.trim())
            continue;
        out.push({ where: `the text of <${parent.tagName.toLowerCase()}${parent.className ? '.' + parent.className : ''}>`,
                   text: n.data });
    }
    for (const e of document.querySelectorAll('[title]'))
        out.push({ where: `the title of <${e.tagName.toLowerCase()}>`, text: e.getAttribute('title') });
    return out;
});

// Findings by door (a page's name), each with where it was seen first.
const findings = new Map();
const note = (door, text) => {
    if (!findings.has(door))
        findings.set(door, new Map());
    const seen = findings.get(door);
    const key = text.replace(/ near .*/, '');
    if (!seen.has(key))
        seen.set(key, text);
};
const doorOf = (url) => new URL(url).pathname.replace(/^\//, '') || '(root)';

// The feed a page's script polls, read once per page name as the page's own
// text: a tab or line end the feed escapes is one once the page reads it.
const kPolling = ['scheduleCommandsUpdate', 'scheduleCommandStatusUpdate', 'scheduleTaskStatusUpdate',
                  'scheduleJobsUpdate', 'scheduleWebTaskUpdate'];
const feedsRead = new Set();
const isFeed = (r) => r.url().startsWith(origin) && (r.headers()['content-type'] || '').includes('xml');
const feeds = [];
page.on('response', (r) => {
    if (isFeed(r))
        feeds.push({ url: r.url(), body: r.text().catch(() => '') });
});
// mark: how many feeds had come before the page was opened.
async function readFeed(door, mark) {
    const polls = await page.evaluate(() => document.body && document.body.getAttribute('data-onload'));
    if (!kPolling.includes(polls) || feedsRead.has(door))
        return;
    feedsRead.add(door);
    if (feeds.length <= mark)
        await page.waitForResponse(isFeed);
    const feed = feeds[mark];
    const text = (await feed.body).replace(/&#(9|10|13);/g, (all, n) => String.fromCharCode(Number(n)))
        .replace(/>\s*</g, '><');
    const problem = fault(text);
    if (problem)
        note(`${doorOf(feed.url)} (the feed of ${door})`, `its XML shows ${problem}`);
}

// The address a link leads to, or null when the walk does not take it.
function walkable(href, base) {
    let url;
    try {
        url = new URL(href, base);
    } catch {
        return null;
    }
    if (url.origin !== origin || !['http:', 'https:'].includes(url.protocol))
        return null;
    const name = url.pathname.split('/')[1] || '';
    if (kFiles.test(name) || name === 'logout' || (url.searchParams.has('token') && kActing.test(name)))
        return null;
    url.hash = '';
    return url.href;
}
// One key per address: a token's value changes with nothing else.
const keyOf = (href) => href.replace(/token=[0-9a-f]+/, 'token=T');

// What the loaded page offers: the addresses of its links and buttons, and
// its controls that post a form (a select once per option it does not show).
const offers = () => page.evaluate(() => {
    const links = [];
    for (const a of document.querySelectorAll('a[href]')) {
        const href = a.getAttribute('href');
        if (href && !href.startsWith('#') && !href.startsWith('javascript:'))
            links.push(a.href);
    }
    for (const e of document.querySelectorAll('[data-location]'))
        links.push(new URL(e.getAttribute('data-location'), document.baseURI).href);
    const controls = [];
    const all = [...document.querySelectorAll('form input, form button, form select')];
    all.forEach((e, index) => {
        const form = e.form;
        if (!form || e.disabled || e.hasAttribute('data-location') || e.hasAttribute('data-back'))
            return;
        const posts = e.hasAttribute('data-submit-mode') || e.type === 'submit' ||
                      (e.tagName === 'INPUT' && e.type === 'button') || (e.tagName === 'BUTTON' && e.type !== 'reset');
        if (!posts || (e.type === 'checkbox' && !e.hasAttribute('data-submit-mode')))
            return;
        // A form showing a value in a text field writes it back.
        const shows = [...form.elements].some((f) => (f.tagName === 'TEXTAREA' ||
            (f.tagName === 'INPUT' && ['text', 'password', 'file'].includes(f.type))) && f.value !== '');
        // The page the post goes to, and the one it is for when a button
        // names it (data-page), whose rights and acts count.
        const action = new URL(form.getAttribute('action') || '', document.baseURI).href;
        const target = new URL(e.getAttribute('data-page') || form.getAttribute('action') || '', document.baseURI);
        const label = e.value || e.textContent.trim();
        const base = { index, field: e.name, label, action, target: target.href, shows };
        if (e.tagName === 'SELECT') {
            for (const o of e.options)
                if (!o.selected)
                    controls.push({ ...base, option: o.value, label: `${e.name}=${o.textContent.trim()}` });
            return;
        }
        controls.push(base);
        // A submit posts each choice of the form's selects that do not post
        // by themselves.
        if (e.type !== 'submit')
            return;
        // A choice that has later runs act by themselves (Execute Actions)
        // is left as it is.
        for (const select of form.querySelectorAll('select:not([data-submit-mode])'))
            for (const o of select.options)
                if (!o.selected && !/^Execute/.test(o.textContent.trim()))
                    controls.push({ ...base, choose: { field: select.name, value: o.value },
                                    label: `${label} with ${select.name}=${o.textContent.trim()}` });
    });
    return { links, controls };
});

const queue = [];
const lastQueue = [];
const seenPages = new Set();
const seenControls = new Set();
const shotDoors = new Set();
const shownNames = new Set();
let walked = 0;

// How the walk comes back to a page: its address, or, for the page a post
// answered (kept for a while under "message?id="), the post made again from
// the page it came from.
const reachOf = (how) => (doorOf(page.url()) === 'message' && how.at ? how : { url: page.url() });

// Reads the page now loaded, reached as how says: its findings, the names
// it shows, what it offers to the walk.
async function read(label, mark, how) {
    const url = page.url();
    // A kept answer is named by the post that made it.
    const door = doorOf(url) === 'message' && how.control ? `${how.from} ${how.control.label}` : doorOf(url);
    visited.push(`${label} -> ${url.replace(/token=[0-9a-f]+/, 'token=...')}`);
    ++walked;
    for (const { where, text } of await pageTexts()) {
        const problem = fault(text);
        if (problem)
            note(door, `${where} shows ${problem}`);
        for (const n of names)
            if (text.includes(n.shown))
                shownNames.add(n.label);
    }
    await readFeed(door, mark);
    if (!shotDoors.has(door)) {
        shotDoors.add(door);
        await shot(`walk_${door.replace(/\W+/g, '_')}`).catch(() => {});
    }
    const { links, controls } = await offers();
    for (const href of links) {
        const target = walkable(href, url);
        if (target && !seenPages.has(keyOf(target))) {
            seenPages.add(keyOf(target));
            queue.push({ kind: 'page', url: target });
        }
    }
    const at = reachOf(how);
    for (const c of controls) {
        const name = new URL(c.target).pathname.split('/')[1] || '';
        if (c.shows || kActing.test(name) || c.label === 'Yes')
            continue;
        // Once per page name: the same form posts the same way wherever it
        // is shown again (a kept page after a post, another report).
        const key = `${new URL(c.action).pathname} ${name} ${c.field} ${c.label} ${c.option ?? ''}`;
        if (!seenControls.has(key)) {
            seenControls.add(key);
            (kLast.test(name) ? lastQueue : queue).push({ kind: 'control', at, control: c });
        }
    }
}

// Posts the control's form from the page now loaded, its boxes ticked: 1
// once the browser landed on the answer, 0 when the page no longer holds
// the control (its rule or message is gone since).
async function post(c) {
    const landed = page.waitForNavigation();
    const found = await page.evaluate(({ index, field, label, option, choose }) => {
        const all = [...document.querySelectorAll('form input, form button, form select')];
        const labelOf = (e) => e.value || e.textContent.trim();
        const same = (e) => e.form && e.name === field &&
            (option !== undefined ? [...(e.options || [])].some((o) => o.value === option)
                                  : choose ? label.startsWith(`${labelOf(e)} with `) : labelOf(e) === label);
        const e = same(all[index] || {}) ? all[index] : all.find(same);
        if (!e)
            return false;
        for (const box of e.form.querySelectorAll('input[type=checkbox]:not([data-submit-mode])'))
            box.checked = true;
        if (choose)
            e.form.elements[choose.field].value = choose.value;
        if (e.tagName === 'SELECT') {
            e.value = option;
            e.dispatchEvent(new Event('change'));
            if (!e.hasAttribute('data-submit-mode'))
                e.form.requestSubmit();
        } else {
            e.click();
        }
        return true;
    }, c);
    if (!found) {
        landed.catch(() => {});
        return 0;
    }
    await landed;
    await page.waitForLoadState('load');
    return 1;
}

// Loads the page as how reaches it: 1, or 0 when a post on the way finds
// its control gone.
async function reach(how) {
    if (how.url) {
        await page.goto(how.url);
        return 1;
    }
    return (await reach(how.at)) && post(how.control);
}

// Opens the page, or posts the control's form from its page; then reads
// where the browser landed.
async function take(item) {
    let mark = feeds.length;
    if (item.kind === 'page') {
        await page.goto(item.url);
        await read('GET', mark, { url: item.url });
        return;
    }
    const c = item.control;
    if (await reach(item.at)) {
        const from = doorOf(page.url());
        mark = feeds.length;
        if (await post(c)) {
            await read(`${c.label} on ${from}`, mark, { at: item.at, control: c, from });
            return;
        }
    }
    console.log(`   ${c.label}: its page no longer offers it`);
}

try {
    step('login');
    await logIn(page, opt);
    seenPages.add(keyOf(page.url()));
    await read('login', 0, { url: page.url() });
    step('the walk');
    while (queue.length || lastQueue.length) {
        const item = queue.length ? queue.shift() : lastQueue.shift();
        try {
            await take(item);
        } catch (error) {
            const what = item.url ?? item.control.label;
            noteFailure(problems, page, visited, new Error(`${item.kind} ${what}: ${error.message}`));
        }
    }
    step(`walked ${walked} pages and posts, ${shotDoors.size} doors`);
    for (const door of [...shotDoors].sort())
        console.log(`   door ${door}`);
    for (const [door, seen] of findings)
        for (const text of seen.values())
            problems.push(`${door}: ${text}`);
    for (const n of names)
        if (!shownNames.has(n.label))
            problems.push(`no page shows ${n.label} as "${n.shown}"`);
} catch (error) {
    noteFailure(problems, page, visited, error);
} finally {
    await browser.close();
}

finish(problems, 'name walk run passed');
