// Drives the system's chromium (headless, 1366x768) through the forms of the
// settings that hold one value each, one browser for a whole run over many
// stops and starts of the server. The test that starts it
// (tests/pelmrs/web/PelmrsWebRestartWalkTest.cpp) sends one step a line on
// the standard input, as JSON:
//   {"do":"login","url":...,"user":...,"password":...}  logs in on the
//       login page of the server at url (its port changes with each start);
//   {"do":"store","kind":"mail"|"odbc"|"oem"|"login",...} types the fields
//       given into the form and saves it (a field given as null is left as
//       the page shows it);
//   {"do":"read","page":...}  opens the page and reads its fields;
//   {"do":"shot","name":...}  takes a picture of the page now shown;
//   {"do":"end"}  closes the browser and ends the run.
// Each step is answered by one line starting "@@" on the standard output,
// its fields percent-encoded and apart by tabs:
//   login: "@@ login said", said "" when the status page opened;
//   store: "@@ store said messages", said "" when the form was saved (the
//          page it leads to opened), else the refusal it shows or "the field
//          holds ..." when a field cannot hold what was typed; messages the
//          count of messages the page shows;
//   read:  "@@ read wide" then "name type value" for each field of the page,
//          wide "" when the page fits the window's width, else its width.
// Any dialog, page error or Content-Security-Policy violation fails the run.
import { createInterface } from 'node:readline';
import { finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['shots']);
const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
page.setDefaultTimeout(60000);

let base = '';
const at = (rest) => new URL(rest, base).href;
const reply = (fields) => console.log(['@@', ...fields.map((f) => encodeURIComponent(String(f)))].join('\t'));

const kMessages = '.error_message p, .info_message p';

// The message of a refusal on the page now loaded, or what page it is.
const refusal = async () => {
    const message = page.locator(kMessages).first();
    if (await message.count())
        return ((await message.textContent()) || '').trim() || 'an empty message';
    return `landed on ${new URL(page.url()).pathname}`;
};

// Clicks Save and waits for the next page: "" when it is the wanted one,
// else the refusal it shows.
const submit = async (wanted) => {
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Save"]').click()]);
    await page.waitForLoadState('load');
    return wanted.test(new URL(page.url()).pathname) ? '' : refusal();
};

// Types a text into a field as a user pastes it; "" when the field holds it
// all, else what it holds. A text not given leaves the field as it is.
const type = async (name, text) => {
    if (text === null || text === undefined)
        return '';
    const field = page.locator(`input[name=${name}]`);
    await field.fill(text);
    const held = await field.inputValue();
    return held === text ? '' : `the field holds ${JSON.stringify(held)}`;
};

// Each form: opened as a user opens it, its fields typed, saved.
const kForms = {
    async mail(s) {
        await page.goto(at('setup_smtp'));
        await page.locator('input[name=smtp_enable]').uncheck();
        await page.locator('input[name=smtp_login]').check();
        return (await type('smtp_server', s.server)) || (await type('smtp_user', s.account)) ||
               (await type('smtp_password', s.password)) || (await type('smtp_email_address', s.address)) ||
               submit(/^\/settings$/);
    },
    async odbc(s) {
        await page.goto(at('setup_odbc'));
        await page.locator('input[name=odbc_enable]').uncheck();
        return (await type('odbc_data_source', s.source)) || (await type('odbc_user', s.user)) ||
               (await type('odbc_password', s.password)) || submit(/^\/settings$/);
    },
    async oem(s) {
        await page.goto(at('about'));
        await Promise.all([page.waitForURL(/\/set_oem_info$/), page.locator('input[value="Set OEM Info"]').click()]);
        return (await type('oem_vendor_name', s.vendor)) || (await type('oem_vendor_url', s.vendorUrl)) ||
               (await type('oem_product_name', s.product)) || (await type('oem_product_url', s.productUrl)) ||
               submit(/^\/about$/);
    },
    async login(s) {
        await page.goto(at('setup_login'));
        return (await type('username', s.user)) || (await type('password', s.password)) ||
               (await type('cpassword', s.password)) || submit(/^\/settings$/);
    },
};

const steps = {
    async login(s) {
        base = s.url;
        await page.goto(at('login'));
        await page.fill('input[name=username]', s.user);
        await page.fill('input[name=password]', s.password);
        await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Login"]').click()]);
        await page.waitForLoadState('load');
        reply(['login', new URL(page.url()).pathname === '/status' ? '' : await refusal()]);
    },
    async store(s) {
        let said;
        try {
            said = await kForms[s.kind](s);
        } catch (error) {
            said = `the form failed: ${error.message.split('\n')[0]}`;
        }
        reply(['store', said, await page.locator(kMessages).count()]);
    },
    async read(s) {
        await page.goto(at(s.page));
        const fields = await page.locator('input').evaluateAll(
            (inputs) => inputs.map((e) => [e.name, e.type, e.value]));
        // A page a user must scroll sideways in a wide window is broken.
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        const wide = width > page.viewportSize().width ? `${width} pixels wide` : '';
        reply(['read', wide, ...fields.flat()]);
    },
    async shot(s) {
        await shot(s.name);
        reply(['shot']);
    },
};

try {
    for await (const line of createInterface({ input: process.stdin })) {
        const s = JSON.parse(line);
        if (s.do === 'end')
            break;
        console.log(`-- ${s.do} ${s.kind ?? s.page ?? ''}`);
        await steps[s.do](s);
    }
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('settings_restart_failure').catch(() => {});
} finally {
    await browser.close();
}
finish(problems, 'settings restart run passed');
