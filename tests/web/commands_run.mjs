// Drives the system's chromium (headless) through the command editing
// pages of a running server: log in, add a command, its inputs, a rule
// "Extensions Equals txt" and a delete action through the forms, start the
// command from the status page and see it Completed. Fails on any dialog,
// page error or Content-Security-Policy violation.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address and the two directories to search (--dirs "a;b").
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'name', 'dirs', 'shots']);
const step = (text) => console.log(`-- ${text}`);

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots);

// Clicks and waits for the page it leads to.
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

try {
    step('login');
    await page.goto(new URL('login', opt.url).href);
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('a command is added');
    await go(page.locator('input[value="Add Command"]'), /\/add_command$/);
    await page.fill('#command_name', opt.name);
    await go(page.locator('input[type=submit][value="Add"]'), /\/status$/);
    const row = page.locator('#commands_table tr', { hasText: opt.name });
    expect(await row.count() === 1, 'the new command is not listed');
    const cid = await row.getAttribute('cid');
    await go(row.locator('img[title="Edit Command"]'), /\/edit_command\?cid=/);
    await shot('edit_command');

    step('its inputs');
    for (const dir of opt.dirs.split(';')) {
        await go(page.locator('input[value="Add"]'), /\/command_add_dir\?/);
        await page.fill('input[name=input_dir]', dir);
        await go(page.locator('input[type=submit][value="Add"]'), /\/edit_command\?/);
    }
    expect(await page.locator('table.command_dirs tr').count() === 2, 'the command does not list two inputs');

    step('a rule "Extensions Equals txt" through the menu and the rule form');
    await page.locator('a.ddmenu').click();
    await go(page.locator('#ddmenu a', { hasText: 'File Matching Rules' }), /\/edit_command_rules\?/);
    await go(page.locator('input[value="Add Rule"]'), /\/add_command_rule\?.*rid=/);
    await Promise.all([page.waitForURL(/\/add_command_rule\?.*rid=/),
                       page.waitForLoadState('load'),
                       page.selectOption('#rule_type', '6')]);
    await page.waitForSelector('#rv_ExtData');
    await page.selectOption('#rule_operator', '0');
    await page.fill('#rv_ExtData', 'txt');
    await shot('rule_form');
    await go(page.locator('#save_rule'), /\/edit_command_rules\?/);
    expect((await page.content()).includes('Extensions Equals'), 'the rule list does not show the rule');
    await go(page.locator('input[type=submit][value="Save"]'), /\/edit_command\?cid=/);

    step('a delete action');
    await page.locator('a.ddmenu').click();
    await go(page.locator('#ddmenu a', { hasText: 'Removal Actions' }), /\/edit_command_actions\?/);
    await go(page.locator('input[value="Add Action"]'), /\/add_command_action\?/);
    await page.selectOption('#action_type', '2');
    await go(page.locator('input[type=submit][value="Add"]'), /\/edit_command_actions\?/);
    expect(await page.locator('#actions_table tr').count() === 2, 'the action is not listed');
    await go(page.locator('input[type=submit][value="Save"]'), /\/edit_command\?cid=/);
    await go(page.locator('input[type=submit][value="Save"]'), /\/status$/);

    step('the command is started and turns Completed');
    await go(page.locator(`#ctrl_${cid}`), /\/command\?cid=/);
    await page.waitForFunction(() => {
        const node = document.querySelector('#status tr:nth-child(1) td:nth-child(2)');
        return node && node.textContent.trim() === 'Completed';
    }, null, { timeout: 120000 });
    await shot('command_completed');
    console.log(`command ${cid}`);
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'commands run passed');
