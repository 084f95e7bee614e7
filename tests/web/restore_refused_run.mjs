// Drives the system's chromium (headless, 1366x768) through a restore whose
// save could not replace the configuration file (made immutable by the
// test): the backup (--backup) passes every check, and the page refuses it
// with the reason before any search stops. Started by
// tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's address.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'backup', 'shots']);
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

    step('the backup restored from the settings');
    await page.goto(at('settings'));
    await go(page.locator('input[value="Restore"]'), /\/restore_configuration$/);
    await page.setInputFiles('input[name=backup_file]', opt.backup);
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Restore"]').click()]);

    step('refused with the reason');
    const refusal = await page.locator('.error_message').count() ? await page.locator('.error_message').textContent()
                                                                   : '';
    expect(refusal.includes('Cannot restore product configuration: the configuration file ') &&
               refusal.includes('user.conf cannot be replaced: it is marked immutable; nothing is restored.'),
           `the restore says "${refusal}" at ${page.url()}`);
    expect(!page.url().endsWith('/restart_server'), `the restore went on to ${page.url()}`);
    await shot('restore_refused');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('restore_refused_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'restore refused run passed');
