// Drives the system's chromium (headless, 1366x768) through the rule forms of
// three commands of a running server, or of their removal actions, and leaves
// each form the way a user changes their mind: the rule type changed (the
// form reloads with the new type's values), then Cancel; the operator changed
// and a picker opened, then Cancel on the picker and on the form; the
// operator changed with a value the form refuses, then Back and Cancel; a
// new rule given its attributes in the picker, then Cancel on the form. Each
// time the rule list shows the rule as it was, and its Save stores it so. On
// the action's rules, a new rule made a nested list is left with one click on
// Cancel. Counts every console error, failed request and refused answer as a
// failure (the form's refusal is a message page, not a refused answer).
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address, the tree (--tree command or action), the command of each way
// (--type, --picker, --refused) and the action's id (--aid).
import { expect, finish, noteFailure, openBrowser, options, watchRefusals } from './common.mjs';

const opt = options(['url', 'user', 'password', 'tree', 'type', 'picker', 'refused', 'aid', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;
const action = opt.tree === 'action';

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const seen = watchRefusals(page);

const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);
const listUrl = action ? /\/edit_action_rules\?/ : /\/edit_command_rules\?/;
const formUrl = action ? /\/edit_action_rule\?/ : /\/edit_command_rule\?/;
const description = async () => (await page.locator('img[title="Edit Rule"]').first()
    .locator('xpath=ancestor::tr').locator('td').nth(1).textContent()).trim();

// The rule list of the command's rules, or of its action's (through the
// action form's Rules button): its one rule's description.
const openList = async (cid) => {
    if (action) {
        await page.goto(at(`edit_command_action?cid=${cid}&aid=${opt.aid}`));
        await go(page.locator('input[value="Rules"]'), listUrl);
    } else {
        await page.goto(at(`edit_command_rules?cid=${cid}`));
    }
    expect(await page.locator('img[title="Edit Rule"]').count() === 1,
           `command ${cid}: the list does not hold one rule`);
    return description();
};

// Back on the list after the form: the rule as it was. The list's Save,
// whatever it shows, leads to the command's page or the action's form, and
// the server's test reads what it stored.
const expectKeptAndSave = async (way, before) => {
    expect(listUrl.test(page.url()), `${way}: Cancel led to ${page.url()}`);
    const after = await description();
    await shot(`rule_cancel_${opt.tree}_${way}_list`);
    await go(page.locator('input[type=submit][value="Save"]'),
             action ? /\/edit_command_action\?/ : /\/edit_command\?/);
    expect(after === before, `${way}: the list shows "${after}" for "${before}"`);
};

// Runs one way; a failed way is noted and the run goes on with the next.
const way = async (text, steps) => {
    step(text);
    try {
        await steps();
    } catch (error) {
        noteFailure(problems, page, visited, error);
        await shot('rule_cancel_failure').catch(() => {});
    }
};

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    await way('a new type, then Cancel', async () => {
        const before = await openList(opt.type);
        await go(page.locator('img[title="Edit Rule"]'), formUrl);
        await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', '7')]);
        expect(await page.locator('#rule_type').inputValue() === '7', 'the form did not take the new type');
        const value = await page.locator('#rv_LowBound').inputValue();
        expect(value === '0', `the new type's value reads "${value}"`);
        await shot(`rule_cancel_${opt.tree}_type_form`);
        await go(page.locator('input[type=button][value="Cancel"]'), listUrl);
        await expectKeptAndSave('type', before);
    });

    await way('a new operator and the picker, then Cancel on the picker and on the form', async () => {
        const before = await openList(opt.picker);
        await go(page.locator('img[title="Edit Rule"]'), formUrl);
        await page.selectOption('#rule_operator', '7');
        await Promise.all([page.waitForNavigation(),
                           page.locator('input[data-submit-mode="SELECT-ATTRIBUTES"]').click()]);
        expect(await page.locator('input[name=attr]').count() === 11, `the picker did not open: ${page.url()}`);
        await go(page.locator('input[type=button][value="Cancel"]'), formUrl);
        await shot(`rule_cancel_${opt.tree}_picker_form`);
        await go(page.locator('input[type=button][value="Cancel"]'), listUrl);
        await expectKeptAndSave('picker', before);
    });

    await way('a new rule, the attribute picker\'s Save, then Cancel on the form', async () => {
        const before = await openList(opt.picker);
        const addUrl = action ? /\/add_action_rule\?.*rid=/ : /\/add_command_rule\?.*rid=/;
        await go(page.locator('input[value="Add Rule"]'), addUrl);
        await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', '11')]);
        await Promise.all([page.waitForNavigation(),
                           page.locator('input[data-submit-mode="SELECT-ATTRIBUTES"]').click()]);
        expect(await page.locator('input[name=attr]').count() === 11, `the picker did not open: ${page.url()}`);
        await page.locator('input[name=attr]').nth(1).check();
        await Promise.all([page.waitForNavigation(), page.locator('#submit_button').click()]);
        await shot(`rule_cancel_${opt.tree}_new_picked_form`);
        await go(page.locator('input[type=button][value="Cancel"]'), listUrl);
        const rules = await page.locator('img[title="Edit Rule"]').count();
        expect(rules === 1, `the cancelled new rule is listed: ${rules} rules`);
        await expectKeptAndSave('new_picked', before);
    });

    await way('a new operator with a value the form refuses, then Back and Cancel', async () => {
        const before = await openList(opt.refused);
        await go(page.locator('img[title="Edit Rule"]'), formUrl);
        const refusedForm = page.url();
        await page.selectOption('#rule_operator', '1');
        await page.fill('#rv_LowBound', 'five');
        await Promise.all([page.waitForNavigation(), page.locator('#save_rule').click()]);
        const refusal = await page.locator('.error_message').textContent();
        expect(refusal.includes('Invalid value of the field rv_LowBound.'), `the form's Save says "${refusal}"`);
        await shot(`rule_cancel_${opt.tree}_refused`);
        await Promise.all([page.waitForNavigation(), page.locator('.way_back a', { hasText: 'Back' }).click()]);
        expect(page.url() === refusedForm, `the message's Back leads to ${page.url()}`);
        await go(page.locator('input[type=button][value="Cancel"]'), listUrl);
        await expectKeptAndSave('refused', before);
    });

    if (action)
        await way('a new rule made a nested list: one Cancel leads out to the action', async () => {
            await openList(opt.type);
            await go(page.locator('input[value="Add Rule"]'), /\/add_action_rule\?.*rid=/);
            await Promise.all([page.waitForURL(/\/edit_action_rules\?.*rid=[0-9]+\.[0-9]+/),
                               page.selectOption('#rule_type', '0')]);
            await shot('rule_cancel_action_nested_list');
            await go(page.locator('input[type=button][value="Cancel"]'), /\/edit_command_action\?/);
            await go(page.locator('input[value="Rules"]'), listUrl);
            expect(await page.locator('img[title="Edit Rule"]').count() === 1, 'the cancelled nested list is listed');
        });
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('rule_cancel_failure').catch(() => {});
} finally {
    await browser.close();
}

for (const what of [...seen.errors, ...seen.refused, ...seen.failed])
    problems.push(what);
finish(problems, 'rule cancel run passed');
