// Drives the system's chromium (headless, 1366x768) through the forms that
// name a command or a periodic job, with names a user cannot tell from
// nothing, that hold a control character or, for a command, a character a
// file name may not hold: each is refused with its message. The job form of
// an existing job shows its name read-only; a name posted from it all the
// same (the field made writable, as a page's script could) leaves the job
// its name.
// Started by tests/pelmrs/web/PelmrsWebCommandsTest.cpp with the server's
// address, a command (--cid) and a job (--jid) named --job.
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'user', 'password', 'cid', 'jid', 'job', 'shots']);
const step = (text) => console.log(`-- ${text}`);
const at = (rest) => new URL(rest, opt.url).href;

const { browser, page, problems, visited, shot } =
    await openBrowser(opt.shots, { viewport: { width: 1366, height: 768 } });
const go = async (locator, url) => Promise.all([page.waitForURL(url), locator.click()]);
const message = async () =>
    ((await page.locator('.error_message p, .info_message p').first().textContent()) || '').trim();

// Names that show as nothing: blanks, a no-break space and an ideographic
// space, line and paragraph separators, characters drawn as nothing (zero
// width space and joiner, byte order mark, word joiner, soft hyphen, a
// direction mark); names holding a tab, an escape or a C1 control.
const kBlankNames = [['blanks', '   '], ['wide blanks', '\u00a0\u3000 '], ['line separators', ' \u2028\u2029'],
                     ['invisible characters', '\u200b\u200d\ufeff\u2060\u00ad\u200e']];
const kControlNames = [['a tab', 'Weekly\tSweep'], ['an escape', 'Weekly\u001b[2JSweep'],
                       ['a C1 control', 'Weekly\u0085Sweep']];
// A command's name becomes its exported file's name: one holding a
// character a file name may not hold is refused, as every door refuses it.
const kSpecialNames = [['a colon', 'Photos: 2024'], ['a slash', 'Photos/2024'], ['a dot', 'photos.2024']];
const kSpecial = 'The command name contains one or more special characters.';
// The forms that take a name: the page, its name field, its submit button
// and the answer to a name of blanks.
const kForms = [
    { what: 'a command', page: 'add_command', field: '#command_name', submit: 'Add',
      blank: 'Please, enter a unique command name.', special: kSpecial },
    { what: 'a renamed command', page: `rename_command?cid=${opt.cid}`, field: 'input[name=command_name]',
      submit: 'Save', blank: 'Enter a new duplicate files search command name.', special: kSpecial },
    { what: 'a job', page: 'add_job', field: 'input[name=job_name]', submit: 'Save', job: true,
      blank: 'Periodic job name is missing.',
      control: 'The periodic job name contains one or more control characters.' },
];

// Posts the form with the name; the answer must be wanted. A refusal that
// fails is noted and the run goes on.
const expectRefused = async (form, label, name, wanted) => {
    step(`${form.what} named with ${label}`);
    try {
        await page.goto(at(form.page));
        await page.fill(form.field, name);
        if (form.job)
            await page.locator('input[name=job_commands]').first().check();
        await Promise.all([page.waitForNavigation(),
                           page.locator(`input[type=submit][value="${form.submit}"]`).click()]);
        const said = await page.locator('.error_message p, .info_message p').count() ? await message() : '';
        expect(said === wanted, `${form.what} named with ${label}: the answer is "${said}" at ${page.url()}`);
        await shot(`name_${form.page.replace(/\?.*/, '')}_${label.replace(/ /g, '_')}`);
    } catch (error) {
        noteFailure(problems, page, visited, error);
    }
};

try {
    step('login');
    await page.goto(at('login'));
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await go(page.locator('input[type=submit][value="Login"]'), /\/status$/);

    for (const form of kForms) {
        for (const [label, name] of kBlankNames)
            await expectRefused(form, label, name, form.blank);
        if (form.control)
            for (const [label, name] of kControlNames)
                await expectRefused(form, label, name, form.control);
        if (form.special)
            for (const [label, name] of kSpecialNames)
                await expectRefused(form, label, name, form.special);
    }

    step('the form of an existing job: its name stays');
    await page.goto(at(`edit_job?jid=${opt.jid}`));
    const field = page.locator('input[name=job_name]');
    expect(await field.getAttribute('readonly') !== null, 'the job\'s name can be typed over');
    await field.evaluate((input) => input.removeAttribute('readonly'));
    await field.fill('Renamed Behind The Page');
    await go(page.locator('input[type=submit][value="Save"]'), /\/periodic_jobs$/);
    const names = (await page.locator('#periodic_jobs tr[jid] td:first-child').allTextContents()).map((t) => t.trim());
    expect(names.length === 1 && names[0] === opt.job, `the jobs are named ${JSON.stringify(names)}`);
    await shot('name_job_kept');
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot('names_failure').catch(() => {});
} finally {
    await browser.close();
}

finish(problems, 'names run passed');
