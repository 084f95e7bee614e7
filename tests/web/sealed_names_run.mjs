// Drives the system's chromium (headless) through the forms a user names
// things with: a command (--name), a folder of it added on the Add Directory
// page (--dir) and a periodic job (--job), the folder and the job named with
// the sealed prefix of the stored passwords. Each is taken and listed as
// typed.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp, which then stops
// and starts the server again on what was stored.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'name', 'dir', 'job', 'shots']);
const step = (text) => console.log(`-- ${text}`);

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

try {
    step('login');
    await page.goto(new URL('login', opt.url).href);
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('a command');
    await go(page.locator('input[value="Add Command"]'), /\/add_command$/);
    await page.fill('#command_name', opt.name);
    await go(page.locator('input[type=submit][value="Add"]'), /\/status$/);
    const row = page.locator('#commands_table tr', { hasText: opt.name });
    expect(await row.count() === 1, `the command ${opt.name} is not listed`);
    await go(row.locator('img[title="Edit Command"]'), /\/edit_command\?cid=/);

    step('its folder, on the Add Directory page');
    await go(page.locator('input[value="Add"]'), /\/command_add_dir\?/);
    await page.fill('input[name=input_dir]', opt.dir);
    await shot('sealed_names_add_dir');
    await go(page.locator('input[type=submit][value="Add"]'), /\/edit_command\?/);
    const dirs = await page.locator('table.command_dirs tr').allTextContents();
    expect(dirs.some((text) => text.includes(opt.dir)), `the folder is not listed: ${JSON.stringify(dirs)}`);
    await shot('sealed_names_command');

    step('a job named with the sealed prefix');
    await page.goto(new URL('add_job', opt.url).href);
    await page.fill('input[name=job_name]', opt.job);
    await page.locator('input[name=job_commands]').first().check();
    await go(page.locator('input[type=submit][value="Save"]'), /\/periodic_jobs$/);
    const jobs = (await page.locator('#periodic_jobs tr[jid] td:first-child').allTextContents()).map((t) => t.trim());
    expect(jobs.includes(opt.job), `the job is not listed: ${JSON.stringify(jobs)}`);
    await shot('sealed_names_jobs');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('sealed_names_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'sealed names run passed');
