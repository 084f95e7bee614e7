// Drives the system's chromium (headless, 1366x768) through the fields a
// user types that the server reads as typed:
//   - each password field (the mail's, the database's, the server login's
//     and the login page's) and the user name of the server login take,
//     typed key by key, a text as long as the server stores (--mailpw,
//     --odbcpw, --newuser, --newpw): each is saved, and the login page then
//     logs in with the new user name and password;
//   - the database dialog's option reads from the left, clear of the
//     dialog's right edge;
//   - the ad-hoc search takes a folder whose name holds ';' (--semi), typed
//     with that ';' as "\;", beside another folder (--plain).
// Started by tests/pelmrs/web/PelmrsWebToolsTest.cpp, which then reads what
// the server stored.
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'mailpw', 'odbcpw', 'newuser', 'newpw', 'semi', 'plain', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
page.setDefaultTimeout(60000);

// Runs one door; a failed door is noted and the run goes on with the next.
const door = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot('typed_fields_failure').catch(() => {});
    }
};

// Types the text key by key, as a user does (a field's maxlength stops the
// keys past it), and checks that the field holds all of it.
const type = async (selector, text) => {
    const field = page.locator(selector);
    await field.fill('');
    await field.pressSequentially(text);
    const held = await field.inputValue();
    expect(held === text, `${selector} holds ${held.length} of the ${text.length} characters typed`);
};

const submit = (value, url) =>
    Promise.all([page.waitForURL(url), page.locator(`input[type=submit][value="${value}"]`).click()]);

try {
    step('login');
    await logIn(page, opt);

    await door('the mail password', async () => {
        await page.goto(at('setup_smtp'));
        await page.locator('input[name=smtp_enable]').check();
        await page.locator('input[name=smtp_login]').check();
        await page.fill('input[name=smtp_server]', '127.0.0.1');
        await page.fill('input[name=smtp_user]', 'mailer');
        await page.fill('input[name=smtp_email_address]', 'a@b.c');
        await type('input[name=smtp_password]', opt.mailpw);
        await submit('Save', /\/message\?id=/);
        expect((await page.content()).includes('Would you like to test the SMTP server now?'),
               'the mail settings are not saved');
    });

    await door('the database dialog and its password', async () => {
        await page.goto(at('setup_odbc'));
        await shot('typed_fields_odbc');
        // The option's box and text stand inside the dialog, clear of its
        // edges: the text ends short of the right one.
        const room = await page.evaluate(() => {
            const box = document.querySelector('input[name=odbc_enable]');
            const dialog = box.closest('table.dialog').getBoundingClientRect();
            const range = document.createRange();
            range.setStartAfter(box);
            range.setEnd(box.parentNode, box.parentNode.childNodes.length);
            const text = range.getBoundingClientRect();
            return { right: dialog.right - text.right, left: box.getBoundingClientRect().left - dialog.left };
        });
        expect(room.right >= 12, `the option's text ends ${room.right} px from the dialog's right edge`);
        expect(room.left >= 12, `the option's box starts ${room.left} px from the dialog's left edge`);
        await page.locator('input[name=odbc_enable]').check();
        await page.fill('input[name=odbc_data_source]', 'NoSuchSource');
        await page.fill('input[name=odbc_user]', 'dbuser');
        await type('input[name=odbc_password]', opt.odbcpw);
        await submit('Save', /\/message\?id=/);
        expect((await page.content()).includes('Would you like to test the ODBC database interface now?'),
               'the database settings are not saved');
    });

    await door('the ad-hoc search of a folder whose name holds ";"', async () => {
        await page.goto(at('duplicates'));
        await page.selectOption('#duplicates_locations_mode', '1');
        await shot('typed_fields_search_empty');
        await type('#duplicates_locations_value', `${opt.semi.replaceAll(';', '\\;')};${opt.plain}`);
        await shot('typed_fields_search');
        await submit('Search', /\/command\?cid=/);
    });

    await door('the server login', async () => {
        await page.goto(at('setup_login'));
        await type('input[name=username]', opt.newuser);
        await type('input[name=password]', opt.newpw);
        await type('input[name=cpassword]', opt.newpw);
        await submit('Save', /\/settings$/);
    });

    await door('the login page', async () => {
        await Promise.all([page.waitForURL((url) => !/\/settings$/.test(url.pathname)),
                           page.locator('a', { hasText: 'Logout' }).click()]);
        await page.goto(at('login'));
        await type('input[name=username]', opt.newuser);
        await type('input[name=password]', opt.newpw);
        await submit('Login', /\/status$/);
        await shot('typed_fields_logged_in');
    });
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('typed_fields_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'typed fields run passed');
