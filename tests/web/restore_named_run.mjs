// Drives the system's chromium (headless, 1366x768) through a restore of a
// copy of user.conf (--backup) whose passwords are sealed, some with a key
// the server does not hold: the restore is taken, and the page names each
// password that did not arrive (--named, separated by '|') and what to do,
// and not the one the server's key opened (--carried). Started by
// tests/pelmrs/web/PelmrsWebToolsTest.cpp with the server's address.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'backup', 'named', 'carried', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('the copy restored from the settings');
    await page.goto(at('settings'));
    await go(page.locator('input[value="Restore"]'), /\/restore_configuration$/);
    await page.setInputFiles('input[name=backup_file]', opt.backup);
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Restore"]').click()]);

    step('taken, naming what did not arrive');
    const message = await page.locator('.info_message').count() ? await page.locator('.info_message').textContent()
                                                                 : '';
    expect(message.includes('Product configuration restored.'), `the restore says "${message}" at ${page.url()}`);
    const head = 'Restored without their password (set it again): ';
    expect(message.includes(head), `no "${head}" in "${message}"`);
    const list = message.slice(message.indexOf(head) + head.length);
    for (const label of opt.named.split('|'))
        expect(list.includes(label), `"${label}" is not named in "${list}"`);
    expect(!list.includes(opt.carried), `"${opt.carried}" is named in "${list}"`);
    expect(await page.locator('.error_message').count() === 0, 'the page shows an error');
    await shot('restore_named');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('restore_named_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'restore named run passed');
