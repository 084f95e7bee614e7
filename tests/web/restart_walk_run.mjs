// Drives the system's chromium (headless, 1366x768) through the forms that
// store a text, in two phases the test runs on either side of a stop and a
// start of the server:
//   --phase store: as --user/--password, each step of the plan (--plan, a
//                  JSON list) typed into its form and saved: a command named
//                  by it, a command renamed to it, a folder, an exclude
//                  folder, a removal action and a file name rule of the
//                  command --cid (its rules saved after each), the options
//                  of a command of its own, a periodic job, the mail, the
//                  database and the vendor settings, and last the server
//                  login;
//   --phase read:  the login step of the plan logs in with the stored login
//                  on the login page; then each step's page is opened and
//                  read, and with it the forms its links to s.forms open (a
//                  list's entries): their texts, the values of their fields
//                  and their title attributes must hold the shown form.
// Writes one line per step to --out: its row, its text's label and what the
// door said ("" when it took the text, else its message; in the read phase
// "" when the page shows the text, else what it shows).
// Started by tests/pelmrs/web/PelmrsWebRestartWalkTest.cpp, which reads what
// the server stored with the loader.
import { readFileSync, writeFileSync } from 'node:fs';
import { finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'phase', 'plan', 'out', 'shots']);
const plan = JSON.parse(readFileSync(opt.plan, 'utf8'));
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
page.setDefaultTimeout(60000);

// The message of a refusal on the page now loaded, or what page it is.
const refusal = async () => {
    const message = page.locator('.error_message p, .info_message p').first();
    if (await message.count())
        return ((await message.textContent()) || '').trim() || 'an empty message';
    return `landed on ${new URL(page.url()).pathname}`;
};

// Clicks the submit button and waits for the next page: "" when it is the
// wanted one, else the refusal it shows.
const submit = async (value, wanted) => {
    await Promise.all([page.waitForNavigation(), page.locator(`input[type=submit][value="${value}"]`).click()]);
    await page.waitForLoadState('load');
    return wanted.test(new URL(page.url()).pathname) ? '' : refusal();
};

// Types a text into a field as a user pastes it; "" when the field holds
// it all, else what it holds.
const type = async (selector, text) => {
    const field = page.locator(selector);
    await field.fill(text);
    const held = await field.inputValue();
    return held === text ? '' : `the field holds ${JSON.stringify(held)}`;
};

// Each door: the steps of the store phase, by kind.
const kStore = {
    async command(s) {
        await page.goto(at('add_command'));
        return (await type('#command_name', s.typed)) || submit('Add', /^\/status$/);
    },
    async folder(s) {
        await page.goto(at(`edit_command?cid=${opt.cid}`));
        await Promise.all([page.waitForURL(/\/command_add_dir\?/), page.locator('input[value="Add"]').click()]);
        return (await type('input[name=input_dir]', s.typed)) || submit('Add', /^\/edit_command$/);
    },
    async rule(s) {
        await page.goto(at(`edit_command_rules?cid=${opt.cid}`));
        await Promise.all([page.waitForURL(/\/add_command_rule\?/), page.locator('input[value="Add Rule"]').click()]);
        // The form is drawn anew for another type.
        if (await page.locator('#rule_type').inputValue() !== s.type) {
            await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', s.type)]);
            await page.waitForLoadState('load');
        }
        await page.selectOption('#rule_operator', s.operator);
        const typed = await type('tr.rule_value[data-row=value] input[type=text]', s.typed);
        if (typed)
            return typed;
        await Promise.all([page.waitForNavigation(), page.locator('#save_rule').click()]);
        await page.waitForLoadState('load');
        if (new URL(page.url()).pathname !== '/edit_command_rules')
            return refusal();
        return submit('Save', /^\/edit_command$/);
    },
    async rename(s) {
        await page.goto(at(`edit_command?cid=${s.cid}`));
        await page.locator('a.ddmenu').click();
        await Promise.all([page.waitForURL(/\/rename_command\?/), page.locator('a[href^="rename_command?"]').click()]);
        return (await type('input[name=command_name]', s.typed)) || submit('Save', /^\/edit_command$/);
    },
    async exclude(s) {
        await page.goto(at(`command_edit_exclude_dirs?cid=${opt.cid}`));
        await Promise.all([page.waitForURL(/\/command_add_exclude_dir\?/),
                           page.locator('input[value="Add Exclude Directory"]').click()]);
        return (await type('input[name=exclude_dir]', s.typed)) || submit('Add', /^\/command_edit_exclude_dirs$/);
    },
    async options(s) {
        await page.goto(at(`edit_command_options?cid=${s.cid}`));
        // The file is typed once the report is to be saved.
        await page.locator('input[name=command_save_report]').check();
        return (await type('input[name=report_title]', s.title)) || (await type('input[name=host_name]', s.host)) ||
               (await type('input[name=command_report_file]', s.file)) || submit('Save', /^\/edit_command$/);
    },
    async action(s) {
        await page.goto(at(`edit_command_actions?cid=${opt.cid}`));
        await Promise.all([page.waitForURL(/\/add_command_action\?/), page.locator('input[value="Add Action"]').click()]);
        await page.selectOption('#original_mode', '2');
        await page.selectOption('#action_type', '3');
        return (await type('#original_location', s.location)) || (await type('#action_value', s.value)) ||
               submit('Add', /^\/edit_command_actions$/);
    },
    async oem(s) {
        await page.goto(at('about'));
        await Promise.all([page.waitForURL(/\/set_oem_info$/), page.locator('input[value="Set OEM Info"]').click()]);
        return (await type('input[name=oem_vendor_name]', s.vendor)) ||
               (await type('input[name=oem_vendor_url]', s.vendorUrl)) ||
               (await type('input[name=oem_product_name]', s.product)) ||
               (await type('input[name=oem_product_url]', s.productUrl)) || submit('Save', /^\/about$/);
    },
    async job(s) {
        await page.goto(at('add_job'));
        const typed = await type('input[name=job_name]', s.typed);
        if (typed)
            return typed;
        await page.locator('input[name=job_commands]').first().check();
        return submit('Save', /^\/periodic_jobs$/);
    },
    async mail(s) {
        await page.goto(at('setup_smtp'));
        await page.locator('input[name=smtp_enable]').uncheck();
        await page.locator('input[name=smtp_login]').check();
        return (await type('input[name=smtp_server]', s.server)) || (await type('input[name=smtp_user]', s.account)) ||
               (await type('input[name=smtp_password]', s.password)) ||
               (await type('input[name=smtp_email_address]', s.address)) || submit('Save', /^\/settings$/);
    },
    async odbc(s) {
        await page.goto(at('setup_odbc'));
        await page.locator('input[name=odbc_enable]').uncheck();
        return (await type('input[name=odbc_data_source]', s.source)) || (await type('input[name=odbc_user]', s.user)) ||
               (await type('input[name=odbc_password]', s.password)) || submit('Save', /^\/settings$/);
    },
    async login(s) {
        await page.goto(at('setup_login'));
        return (await type('input[name=username]', s.user)) || (await type('input[name=password]', s.password)) ||
               (await type('input[name=cpassword]', s.password)) || submit('Save', /^\/settings$/);
    },
};

// Everything the page now loaded shows: its title, its text nodes, the
// values of its fields and its title attributes.
const shownTexts = () => page.evaluate(() => {
    const out = [document.title];
    const walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode())
        if (n.parentElement && !['SCRIPT', 'STYLE'].includes(n.parentElement.tagName))
            out.push(n.data.trim());
    for (const e of document.querySelectorAll('input, textarea'))
        if (e.type !== 'password' && e.type !== 'hidden')
            out.push(e.value);
    for (const e of document.querySelectorAll('[title]'))
        out.push(e.getAttribute('title'));
    return out;
});

const lines = [];
const note = (s, said) => lines.push([s.row, s.label, said].map(encodeURIComponent).join('\t'));
const shotsTaken = new Set();

try {
    if (opt.phase === 'store') {
        step('login');
        await logIn(page, opt);
        for (const s of plan) {
            step(`${s.row}: ${s.label}`);
            try {
                note(s, await kStore[s.kind](s));
            } catch (error) {
                note(s, `the door failed: ${error.message.split('\n')[0]}`);
                await shot(`restart_walk_failure_${s.kind}`).catch(() => {});
            }
        }
    } else {
        const pages = new Map();
        for (const s of plan) {
            step(`${s.row}: ${s.label} on ${s.page ?? 'the login page'}`);
            try {
                if (s.kind === 'login') {
                    await logIn(page, s);
                    note(s, '');
                    continue;
                }
                if (!pages.has(s.page)) {
                    await page.goto(at(s.page));
                    const texts = await shownTexts();
                    // A list that shortens a long entry shows it whole on
                    // the entry's own form, which its link opens.
                    const forms = s.forms ? await page.locator(`a[href^="${s.forms}?"]`).evaluateAll(
                        (links) => links.map((a) => a.href)) : [];
                    for (const href of forms) {
                        await page.goto(href);
                        texts.push(...await shownTexts());
                    }
                    await page.goto(at(s.page));
                    pages.set(s.page, texts);
                    if (!shotsTaken.has(s.page)) {
                        shotsTaken.add(s.page);
                        await shot(`restart_walk_${s.page.replace(/\W+/g, '_')}`);
                    }
                }
                const texts = pages.get(s.page);
                note(s, texts.some((t) => t.includes(s.shown)) ? '' : `${s.page} does not show it`);
            } catch (error) {
                note(s, `the page failed: ${error.message.split('\n')[0]}`);
                await shot(`restart_walk_failure_${s.row.replace(/\W+/g, '_')}`).catch(() => {});
            }
        }
    }
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('restart_walk_failure').catch(() => {});
} finally {
    await browser.close();
}

writeFileSync(opt.out, lines.map((l) => `${l}\n`).join(''));
finish(problems, `restart walk ${opt.phase} run passed`);
