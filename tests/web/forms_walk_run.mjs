// Walks every web form that shows a stored value, as a user would: the
// pages are crawled from the status page (links and buttons that lead to a
// page; nothing that acts, which carries the session's token), and each form
// found that saves what it shows is opened, saved as shown, then saved with
// one field changed, then with that field typed back as it was shown. The
// field changed is the first that takes the change (a text gets an "x", a
// number one less or more, a choice another), those showing an escape
// first; a change the page refuses with its message moves on to the next,
// and a form none of whose fields takes one fails the run.
//
// A form is walked when it posts, has a Save (or Select) button and shows
// something stored: a text field with a value, a choice marked as the stored
// one, a ticked box. An add form (its page named add_... or ..._add_...)
// shows nothing stored and is not walked. A Save that leads to a page whose
// own Save finishes the change (a rule form leads to its rule list, whose
// Save stores the rules) is followed by that Save, as a user finishes it. A
// Save that leads to a task's page starts work rather than storing the form:
// its form is saved as shown only.
//
// Before and after each save, the configuration files of the data root
// (--home, every "*.conf") are copied to a numbered folder of --out, and the
// step is written to --out/steps.tsv; the test that started the run reads
// them as the loader does and checks each step: a form saved as shown
// changes no byte, one changed field changes that field alone, and typing it
// back puts every byte back (a refused change, none). This run checks what
// the pages show: a form opened again after a save shows what it showed
// before (or the changed value), and a form holding a control the walk
// cannot fill fails the run.
//
// Started by tests/pelmrs/web/PelmrsWebFormsWalkTest.cpp.
import { copyFileSync, mkdirSync, readdirSync, writeFileSync, appendFileSync } from 'node:fs';
import path from 'node:path';
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'home', 'out', 'shots']);
const began = Date.now();
const step = (text) => console.log(`-- ${((Date.now() - began) / 1000).toFixed(1)} s: ${text}`);
const origin = new URL(opt.url).origin;

// Pages the crawl does not open: the way out, files, and the answers of
// posts (a message is only reached through the post that left it).
const kNotPages = new Set(['logout', 'resources', 'reports', 'message', 'login']);
// Distinct addresses of one page the crawl opens (one report's sets, one
// command's inputs): enough to meet each form of the page.
const kPerPage = 6;
const kMaxPages = 400;
// The kinds of control the walk knows how to post as shown and change.
const kKnownControls = new Set(['hidden', 'text', 'password', 'checkbox', 'submit', 'button', 'select-one', 'textarea']);

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);

// The page's own address of a link, or null for one the crawl leaves.
const pageAddress = (href, base) => {
    if (!href || href.startsWith('#') || href.startsWith('javascript:'))
        return null;
    let url;
    try {
        url = new URL(href, base);
    } catch {
        return null;
    }
    url.hash = '';
    const name = url.pathname.replace(/^\//, '').split('/')[0];
    if (url.origin !== origin || url.searchParams.has('token') || kNotPages.has(name) || !name)
        return null;
    return url.href;
};
const pageName = (href) => new URL(href).pathname.replace(/^\//, '');

// The forms of the open page, as the server wrote them and as they stand.
const describeForms = async () => page.evaluate(() => {
    const visible = (e) => e.type !== 'hidden' && e.getClientRects().length > 0 &&
        getComputedStyle(e).visibility !== 'hidden';
    return [...document.forms].map((form, index) => {
        const controls = [...form.elements].map((e, at) => ({
            at,
            tag: e.tagName.toLowerCase(),
            type: e.type,
            name: e.name,
            visible: visible(e),
            readonly: !!e.readOnly,
            disabled: !!e.disabled,
            value: e.value,
            shown: e.defaultValue ?? null,
            checked: !!e.checked,
            stored: e.tagName === 'SELECT' ? [...e.options].some((o) => o.defaultSelected)
                : e.type === 'checkbox' ? e.defaultChecked
                : (e.type === 'text' || e.type === 'password' || e.tagName === 'TEXTAREA') && e.defaultValue !== '',
            options: e.tagName === 'SELECT' ? [...e.options].map((o) => o.value) : [],
        }));
        const saves = controls.filter((c) => (c.type === 'submit' || c.type === 'button') &&
                                             (c.value === 'Save' || c.value === 'Select'));
        return {
            index,
            method: (form.getAttribute('method') || 'get').toLowerCase(),
            action: form.getAttribute('action') || '',
            controls,
            saves: saves.map((c) => c.at),
            hasSave: saves.some((c) => c.value === 'Save'),
        };
    });
});

const isAddPage = (action) => /^(add_|[a-z]+_add_)/.test(action);
// A form that saves what it shows.
const isWalked = (f) => f.method === 'post' && f.saves.length > 0 && !isAddPage(f.action) &&
    f.controls.some((c) => c.visible && c.stored);
// A form whose Save finishes a change a form before it began.
const finishes = (f) => f.method === 'post' && f.hasSave && !isAddPage(f.action);

// What a user sees of a form's fields: each named visible control's value.
const fieldValues = (f) => f.controls.filter((c) => c.name && c.visible && c.type !== 'submit' && c.type !== 'button')
    .map((c) => `${c.name}=${c.type === 'checkbox' ? c.checked : c.value}`);

// --- The crawl.
const forms = [];
const seenForms = [];
{
    step('login');
    await logIn(page, opt);
    const start = new URL('status', opt.url).href;
    const queue = [{ url: start, chain: [] }];
    const opened = new Set([start]);
    const perPage = new Map();
    while (queue.length && opened.size <= kMaxPages) {
        const { url, chain } = queue.shift();
        const response = await page.goto(url);
        if (!response || !(response.headers()['content-type'] || '').includes('text/html'))
            continue;
        const here = page.url();
        const links = await page.evaluate(() => [
            ...[...document.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')),
            ...[...document.querySelectorAll('[data-location]')].map((b) => b.getAttribute('data-location')),
        ]);
        for (const f of await describeForms()) {
            const label = `${pageName(here)}${new URL(here).search} form ${f.index}`;
            if (!isWalked(f)) {
                if (f.method === 'post' && f.controls.some((c) => c.visible && c.type !== 'submit' && c.type !== 'button'))
                    seenForms.push(label);
                continue;
            }
            // A page reached again under another address (a nested rule's
            // form leads to its list) is walked once.
            if (!forms.some((known) => known.label === label))
                forms.push({ url: here, chain, index: f.index, label, action: f.action });
        }
        for (const href of links) {
            const next = pageAddress(href, here);
            if (!next || opened.has(next))
                continue;
            const name = pageName(next);
            if ((perPage.get(name) || 0) >= kPerPage)
                continue;
            perPage.set(name, (perPage.get(name) || 0) + 1);
            opened.add(next);
            queue.push({ url: next, chain: [...chain, url] });
        }
    }
    step(`crawled ${opened.size} pages, ${forms.length} forms to walk`);
    for (const f of forms)
        console.log(`   walks: ${f.label}`);
    for (const s of seenForms)
        console.log(`   left (shows nothing stored or does not save): ${s}`);
}

// --- The walk.
mkdirSync(opt.out, { recursive: true });
const steps = path.join(opt.out, 'steps.tsv');
writeFileSync(steps, '');
const shownFile = path.join(opt.out, 'shown.tsv');
writeFileSync(shownFile, '');
let snapshots = 0;
const snapshot = () => {
    const name = `snap${String(++snapshots).padStart(4, '0')}`;
    const dir = path.join(opt.out, name);
    mkdirSync(dir);
    for (const file of readdirSync(opt.home))
        if (file.endsWith('.conf'))
            copyFileSync(path.join(opt.home, file), path.join(dir, file));
    return name;
};
// One line of steps.tsv: kind, form, field, snapshot before, snapshot
// after, refused, numeric, value shown before, value posted, the page's
// message, whether the form showed the posted value when opened again.
const record = (fields) => appendFileSync(steps, `${fields.map((v) => encodeURIComponent(String(v))).join('\t')}\n`);

// Opens the form's page: directly, or through the pages that led to it when
// the page alone no longer shows the form (a rule's form needs its list
// opened first). The form's description, or null.
const openForm = async (f) => {
    for (const pass of [0, 1]) {
        if (pass)
            for (const url of f.chain)
                await page.goto(url);
        await page.goto(f.url);
        const found = (await describeForms()).find((d) => d.index === f.index && d.action === f.action);
        if (found && isWalked(found))
            return found;
    }
    return null;
};
const formLocator = (f) => page.locator('form').nth(f.index);

// Clicks the form's Save and, while the page it leads to holds a form whose
// Save finishes the change, that Save too. The page's message when it ended
// in one with no form (a refusal), else ''.
const saveButton = (index, select = true) => page.locator('form').nth(index)
    .locator(`input[type=submit][value="Save"], input[type=button][value="Save"]${select ? ', input[type=submit][value="Select"]' : ''}`)
    .first();
const save = async (f) => {
    await Promise.all([page.waitForNavigation(), saveButton(f.index).click()]);
    let last = page.url();
    for (let hop = 0; hop < 4; ++hop) {
        const next = (await describeForms()).find(finishes);
        if (!next)
            break;
        await Promise.all([page.waitForNavigation(), saveButton(next.index, false).click()]);
        if (page.url() === last)
            break;
        last = page.url();
    }
    // A refusal is a message page: its message and no form.
    const messages = await page.locator('.error_message p, .info_message p').allInnerTexts();
    return await page.locator('form').count() === 0 && messages.length ? messages[0] : '';
};

const changedValue = (value) => {
    if (/^[0-9]+$/.test(value)) {
        const n = Number(value);
        return { value: String(n > 1 ? n - 1 : n + 1), numeric: true };
    }
    return { value: `${value}x`, numeric: false };
};

let shots = 0;
for (const f of forms) {
    step(`walk ${f.label}`);
    try {
        const desc = await openForm(f);
        expect(desc, `${f.label}: the form is no longer there`);
        const unknown = desc.controls.filter((c) => !kKnownControls.has(c.type));
        expect(!unknown.length, `${f.label}: the walk cannot fill ${unknown.map((c) => `${c.name} (${c.type})`).join(', ')}`);
        await shot(`form_${String(++shots).padStart(2, '0')}_${pageName(f.url).replace(/\W+/g, '_')}`);
        for (const c of desc.controls)
            if (c.name && c.visible && c.shown !== null && c.type !== 'submit' && c.type !== 'button')
                appendFileSync(shownFile, `${encodeURIComponent(f.label)}\t${encodeURIComponent(c.name)}\t${encodeURIComponent(c.value)}\n`);
        const before = fieldValues(desc);

        // Saved as shown.
        let from = snapshot();
        const refused = await save(f);
        const landed = pageName(page.url());
        let to = snapshot();
        record(['unchanged', f.label, '', from, to, refused ? 1 : 0, 0, '', '', refused, 1]);
        const acts = landed === 'wtask' || landed === 'task';
        const again = await openForm(f);
        expect(again, `${f.label}: the form is gone after its Save`);
        const after = fieldValues(again);
        expect(JSON.stringify(after) === JSON.stringify(before),
               `${f.label}: saved as shown, it shows ${JSON.stringify(after)} in place of ${JSON.stringify(before)}`);
        if (acts) {
            console.log(`   ${f.label} starts work (${landed}): saved as shown only`);
            continue;
        }

        // One field changed, then typed back as it was shown: the first
        // that takes a change, the fields holding an escape first.
        const typed = again.controls.filter((c) => c.visible && !c.readonly && !c.disabled && c.value !== '' &&
                                                   (c.type === 'text' || c.type === 'textarea'));
        const candidates = [...typed.filter((c) => c.value.includes('\\')), ...typed.filter((c) => !c.value.includes('\\')),
                            ...again.controls.filter((c) => c.visible && !c.disabled && c.type === 'select-one' &&
                                                             c.options.length > 1)];
        const set = async (field, value) => {
            const control = formLocator(f).locator(`[name="${field.name}"]`).first();
            if (field.type === 'select-one')
                await control.selectOption(value);
            else
                await control.fill(value);
            return control.inputValue();
        };
        let changed = false;
        for (const field of candidates) {
            const shown = field.value;
            const change = field.type === 'select-one'
                ? { value: field.options.find((o) => o !== shown), numeric: true } : changedValue(shown);
            if (await set(field, change.value) !== change.value) {
                console.log(`   ${f.label}: ${field.name} takes no "${change.value}" (its length)`);
                await set(field, shown);
                continue;
            }
            from = snapshot();
            const changeRefused = await save(f);
            to = snapshot();
            const now = await openForm(f);
            expect(now, `${f.label}: the form is gone after ${field.name} changed`);
            const shownNow = now.controls.find((c) => c.name === field.name)?.value;
            record(['changed', f.label, field.name, from, to, changeRefused ? 1 : 0, change.numeric ? 1 : 0, shown,
                    change.value, changeRefused, shownNow === change.value ? 1 : 0]);
            if (changeRefused)
                continue;
            expect(await set(field, shown) === shown, `${f.label}: ${field.name} does not take back "${shown}"`);
            from = snapshot();
            const backRefused = await save(f);
            to = snapshot();
            const restored = await openForm(f);
            const back = restored?.controls.find((c) => c.name === field.name)?.value;
            record(['restored', f.label, field.name, from, to, backRefused ? 1 : 0, change.numeric ? 1 : 0,
                    change.value, shown, backRefused, back === shown ? 1 : 0]);
            console.log(`   ${f.label}: ${field.name} changed and typed back`);
            changed = true;
            break;
        }
        expect(changed, `${f.label}: none of its fields takes a change`);
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot(`forms_failure_${String(shots)}`).catch(() => {});
    }
}

await browser.close();
finish(problems, `forms walk run passed: ${forms.length} forms`);
