// Drives the system's chromium (headless) through the rule form of a command
// of a running server with extension lists: a list of nine extensions is
// taken whole and named whole in the rule list, which the list's Save then
// stores; a list longer than the rule's field holds (274 bytes) is refused by
// the form's Save with its reason and never reaches the list.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address and the id of a command without rules (--cid).
import { expect, finish, noteFailure, openBrowser, options, watchRefusals } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots,
                                                                     { viewport: { width: 1366, height: 768 } });
const seen = watchRefusals(page);
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);

const nine = 'a1;b2;c3;d4;e5;f6;g7;h8;i9';
const tooLong = ['a'.repeat(90), 'b'.repeat(90), 'c'.repeat(92)].join(';');

// A new extensions rule "Not Equal" with the list typed in its field.
async function newExtensionRule(list) {
    await page.goto(at(`edit_command_rules?cid=${opt.cid}`));
    await go(page.locator('input[value="Add Rule"]'), /\/add_command_rule\?.*rid=/);
    await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', '6')]);
    await page.selectOption('#rule_operator', { label: 'Not Equal' });
    await page.locator('#rv_ExtData').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(list);
    expect(await page.locator('#rv_ExtData').inputValue() === list, 'the field does not hold the list as typed');
}

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('a list longer than the rule holds: the form refuses it with the reason');
    await newExtensionRule(tooLong);
    await Promise.all([page.waitForNavigation(), page.locator('#save_rule').click()]);
    const refusal = (await page.locator('.error_message').textContent()) || '';
    expect(refusal.includes('The extensions take 274 bytes; a rule holds at most 259.'),
           `the form's Save says "${refusal}"`);
    await shot('ext_rule_refused');
    await page.goto(at(`edit_command_rules?cid=${opt.cid}`));
    expect(await page.locator('img[title="Edit Rule"]').count() === 0, 'the refused list is in the rule list');

    step('nine extensions: taken whole and named whole');
    await newExtensionRule(nine);
    await go(page.locator('#save_rule'), /\/edit_command_rules\?/);
    const upper = nine.toUpperCase();
    expect((await page.content()).includes(`Extensions Not Equal &#39;${upper}&#39;`) ||
           (await page.content()).includes(`Extensions Not Equal '${upper}'`),
           'the list does not name all nine extensions');
    await shot('ext_rule_nine');
    await go(page.locator('input[type=submit][value="Save"]'), /\/edit_command\?/);
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

for (const what of [...seen.errors, ...seen.refused, ...seen.failed])
    problems.push(what);
finish(problems, 'extension rule run passed');
