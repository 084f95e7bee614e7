// Drives the system's chromium (headless, 1366x768) through a rule typed on
// one page while another page opens the same command's rules: the first
// page's Save says that its rule was not saved and why, and leads to the
// rules opened anew; the second page's rule is added and saved as usual.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address, the command (--cid) and the two rules' file names (--first,
// --second); the test then reads what the server stored.
import { expect, finish, logIn, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'first', 'second', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, context, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const list = at(`edit_command_rules?cid=${opt.cid}`);

// Opens the rules on the page, adds a rule and types its file name.
const typeRule = async (on, name) => {
    await on.goto(list);
    await Promise.all([on.waitForURL(/\/add_command_rule\?/), on.locator('input[value="Add Rule"]').click()]);
    await on.locator('tr.rule_value[data-row=value] input[type=text]').fill(name);
};

try {
    step('login');
    await logIn(page, opt);

    step('a rule typed on the first page');
    await typeRule(page, opt.first);
    step('the second page opens the same rules and types its own');
    const other = await context.newPage();
    await typeRule(other, opt.second);

    step('the first page\'s Save says what happened');
    await Promise.all([page.waitForNavigation(), page.locator('#save_rule').click()]);
    const told = (await page.locator('#content').innerText()).trim();
    expect(told.startsWith('Not saved: these rules were opened again on another page'), `the Save says "${told}"`);
    expect(!/Invalid rule ID/.test(await page.locator('body').innerText()), 'the Save speaks of an invalid rule ID');
    await shot('rules_reopened_told');

    step('the second page saves its rule');
    await Promise.all([other.waitForURL(/\/edit_command_rules\?/), other.locator('#save_rule').click()]);
    const rules = await other.locator('img[title="Edit Rule"]').count();
    expect(rules === 1, `the second page's list holds ${rules} rules`);
    await Promise.all([other.waitForURL(/\/edit_command\?/),
                       other.locator('input[type=submit][value="Save"]').click()]);

    step('the first page\'s way on: the rules as saved');
    await Promise.all([page.waitForURL(/\/edit_command_rules\?/), page.locator('a.button', { hasText: 'OK' }).click()]);
    const shown = await page.locator('table.rules td:nth-child(2)').allInnerTexts();
    expect(shown.length === 1 && shown[0].includes(opt.second), `the rules opened anew read ${JSON.stringify(shown)}`);
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('rules_reopened_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'rules reopened run passed');
