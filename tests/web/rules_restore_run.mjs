// Drives the system's chromium (headless, 1366x768) through a rule list left
// open while the configuration is restored in another tab: the backup
// (--backup) puts another command under the list's command id (--cid), and
// the list's Save afterwards is refused with the message of a list that has
// no copy, so the rules of that other command stay as the backup has them.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'backup', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, context, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (on, locator, url) => Promise.all([on.waitForURL(url), locator.click()]);

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page, page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('the command\'s rule list, left open');
    await page.goto(at(`edit_command_rules?cid=${opt.cid}`));
    expect(await page.locator('img[title="Edit Rule"]').count() === 1, 'the list does not hold the command\'s rule');

    step('the backup restored in another tab');
    const other = await context.newPage();
    await other.goto(at('settings'));
    await go(other, other.locator('input[value="Restore"]'), /\/restore_configuration$/);
    await other.setInputFiles('input[name=backup_file]', opt.backup);
    await go(other, other.locator('input[type=submit][value="Restore"]'), /\/restart_server$/);
    await go(other, other.locator('input[value="No"]'), /\/settings$/);
    await other.close();

    step('the open list\'s Save: refused');
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Save"]').click()]);
    const refusal = await page.locator('.error_message').count() ? await page.locator('.error_message').textContent()
                                                                   : '';
    expect(refusal.includes(`command ID - ${opt.cid}`), `the list's Save says "${refusal}" at ${page.url()}`);
    await shot('rules_after_restore_refused');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('rules_restore_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'rules restore run passed');
