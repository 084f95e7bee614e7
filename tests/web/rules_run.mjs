// Drives the system's chromium (headless, 1366x768) through the rule pages of
// a command of a running server, counting every console error, refused answer
// and failed request as a failure (but the refusals the run asks for): each
// rule type offers its own operators; Cancel of a new rule, after several
// changes of its type, leads back to the rule list in one click and takes the
// rule away; a rule the form refuses stays out of the command when the list
// is saved, with the reason; the attribute picker is a page of its own,
// reached by a redirect, so neither its Back button nor the browser's posts a
// form again; the picked attributes are shown by their names and reach the
// command with the list's Save. On the rules of the command's action, Add Rule
// and Cancel, or Add Rule and leaving, put no rule into the action.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address, the id of a command without rules (--cid) and of its action
// (--aid), which has none either.
import { expect, finish, noteFailure, openBrowser, options, watchRefusals } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'aid', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } = await openBrowser(opt.shots,
                                                                     { viewport: { width: 1366, height: 768 } });
const seen = watchRefusals(page);
// The forms the browser posted, in order.
const posts = [];
page.on('request', (request) => {
    if (request.isNavigationRequest() && request.method() === 'POST')
        posts.push(request.url());
});

// Clicks and waits for the page it leads to.
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);
const operators = () => page.locator('#rule_operator option').allTextContents();

// What each type must offer and must not.
const kOperators = [
    { type: '1', name: 'File Name', has: ['Equals', 'Contains', 'RegEx', 'Wildcard'],
      lacks: ['Today', 'In Range', 'In Future'] },
    { type: '7', name: 'File Size', has: ['Less Than', 'In Range', 'Empty'], lacks: ['Today', 'RegEx', 'Contains'] },
    { type: '17', name: 'Modification Date', has: ['Today', 'During This Week', 'In Future', 'In Range'],
      lacks: ['RegEx', 'Contains', 'Wildcard'] },
    { type: '11', name: 'File Attributes', has: ['Equals', 'Not Equal', 'Contains', 'Not Contain'],
      lacks: ['Less Than', 'Today', 'RegEx', 'In Range'] },
];

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    step('a new rule of the command');
    await page.goto(at(`edit_command_rules?cid=${opt.cid}`));
    await go(page.locator('input[value="Add Rule"]'), /\/add_command_rule\?.*rid=/);

    step('each type offers its own operators');
    for (const c of kOperators) {
        if (await page.locator('#rule_type').inputValue() !== c.type)
            await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', c.type)]);
        const offered = await operators();
        for (const op of c.has)
            expect(offered.includes(op), `${c.name} does not offer ${op}: ${offered.join(', ')}`);
        for (const op of c.lacks)
            expect(!offered.includes(op), `${c.name} offers ${op}: ${offered.join(', ')}`);
    }
    await shot('rule_operators_attributes');

    step('Cancel after the changes of the type: the rule list in one click, without the new rule');
    await go(page.locator('input[type=button][value="Cancel"]'), /\/edit_command_rules\?/);
    expect(!(await page.content()).includes('File Attributes Equals'), 'the list shows the cancelled rule');
    expect(await page.locator('img[title="Edit Rule"]').count() === 0, 'the list holds a rule');
    expect((await page.content()).includes('No file matching rules configured.'), 'the list is not empty');
    await shot('rule_cancelled');

    step('a rule the form refuses: the list\'s Save keeps it out of the command, with the reason');
    await go(page.locator('input[value="Add Rule"]'), /\/add_command_rule\?.*rid=/);
    const emptyRule = page.url();
    await Promise.all([page.waitForNavigation(), page.locator('#save_rule').click()]);
    expect((await page.locator('.error_message').textContent()).includes('Enter the File Name value.'),
           'the form takes a file name rule without a name');
    await page.goto(at(`edit_command_rules?cid=${opt.cid}&rid=0`));
    expect((await page.content()).includes('File Name Equals'), 'the refused rule is not in the list to mend');
    await Promise.all([page.waitForNavigation(), page.locator('input[type=submit][value="Save"]').click()]);
    const refusal = await page.locator('.error_message').textContent();
    expect(refusal.includes('The rules are not saved: the rule "File Name Equals') &&
           refusal.includes('cannot be used: Enter the File Name value.'), `the list's Save says "${refusal}"`);
    await shot('rules_refused');
    await page.goto(emptyRule);
    await go(page.locator('input[type=button][value="Cancel"]'), /\/edit_command_rules\?/);
    expect(await page.locator('img[title="Edit Rule"]').count() === 0, 'the refused rule is still listed');

    step('the attribute picker: reached by a redirect');
    await go(page.locator('input[value="Add Rule"]'), /\/add_command_rule\?.*rid=/);
    await Promise.all([page.waitForNavigation(), page.selectOption('#rule_type', '11')]);
    await Promise.all([page.waitForNavigation(), page.locator('input[data-submit-mode="SELECT-ATTRIBUTES"]').click()]);
    for (const box of await page.locator('input[name=attr]').all())
        await box.uncheck();
    await page.locator('input[name=attr][value="2"]').check();
    await go(page.locator('#submit_button'), /\/edit_command_rule\?/);
    await go(page.locator('#save_rule'), /\/edit_command_rules\?/);
    await go(page.locator('img[title="Edit Rule"]').last(), /\/edit_command_rule\?/);
    const ruleForm = page.url();
    const [toPicker] = await Promise.all([page.waitForNavigation(),
                                          page.locator('input[data-submit-mode="SELECT-ATTRIBUTES"]').click()]);
    const picker = page.url();
    expect(/\/rule_select_attributes\?/.test(picker), `the picker is at ${picker}`);
    expect(toPicker.request().redirectedFrom()?.method() === 'POST', 'the picker answered the post itself');
    await shot('picker_attributes');

    step('nothing ticked: the message, then Back to the picker and to the form without a post');
    for (const box of await page.locator('input[name=attr]').all())
        await box.uncheck();
    await Promise.all([page.waitForNavigation(), page.locator('#submit_button').click()]);
    expect((await page.locator('.error_message').textContent()).includes('Select at least one file attribute.'),
           'no message for a picker without a box ticked');
    await shot('picker_refused');
    const posted = posts.length;
    await Promise.all([page.waitForNavigation(), page.locator('.way_back a', { hasText: 'Back' }).click()]);
    expect(page.url() === picker, `the message's Back leads to ${page.url()}`);
    expect(await page.locator('input[name=attr]').count() === 11, 'the message\'s Back does not show the picker');
    await page.goBack();
    expect(page.url() === ruleForm, `the browser's Back leads to ${page.url()}`);
    expect(await page.locator('#rule_type').count() === 1, 'the browser\'s Back does not show the rule form');
    expect(posts.length === posted, `Back posted again: ${posts.slice(posted).join(' ')}`);

    step('two attributes picked: the form names them');
    await Promise.all([page.waitForNavigation(), page.locator('input[data-submit-mode="SELECT-ATTRIBUTES"]').click()]);
    await page.locator('input[name=attr][value="2"]').check();
    await page.locator('input[name=attr][value="4"]').check();
    await Promise.all([page.waitForNavigation(), page.locator('#submit_button').click()]);
    expect(page.url() === ruleForm, `the picker's Save leads to ${page.url()}`);
    const shown = await page.locator('#rv_Attributes').inputValue();
    expect(shown === 'Hidden, System', `the form shows the attributes as "${shown}"`);
    await shot('rule_attributes_named');
    await go(page.locator('#save_rule'), /\/edit_command_rules\?/);
    expect((await page.content()).includes('File Attributes Equals Hidden, System'),
           'the list does not name the attributes');
    await go(page.locator('input[type=submit][value="Save"]'), /\/edit_command\?/);

    step('the action\'s rules: Add Rule and Cancel, then Add Rule and away, leave the action without a rule');
    await page.goto(at(`edit_command_action?cid=${opt.cid}&aid=${opt.aid}`));
    await go(page.locator('input[value="Rules"]'), /\/edit_action_rules\?/);
    await go(page.locator('input[value="Add Rule"]'), /\/add_action_rule\?.*rid=/);
    await shot('action_rule_added');
    await go(page.locator('input[type=button][value="Cancel"]'), /\/edit_action_rules\?/);
    expect(await page.locator('img[title="Edit Rule"]').count() === 0, 'the action\'s list holds the cancelled rule');
    await go(page.locator('input[value="Add Rule"]'), /\/add_action_rule\?.*rid=/);
    // Away to the action's form, whose Save stores the action as it is.
    await page.goto(at(`edit_command_action?cid=${opt.cid}&aid=${opt.aid}`));
    await go(page.locator('input[type=submit][value="Save"]'), /\/edit_command_actions\?/);
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('failure').catch(() => {});
} finally {
    await browser.close();
}

for (const what of [...seen.errors, ...seen.refused, ...seen.failed])
    problems.push(what);
finish(problems, 'rules run passed');
