// Drives the system's chromium (headless) through the settings pages of a
// running server, in two phases that the test runs one after the other with
// a change of its own between them:
//   --phase backup:  login, the reports limit changed through its form, a
//                    backup made and downloaded to --file; the browser's
//                    cookies are kept in --state;
//   --phase restore: with those cookies, the backup restored through the
//                    upload form, the server restarted from its page; after
//                    the restart the command --command is listed again, the
//                    limit is --limit and the session still holds.
// Fails on any dialog, page error or Content-Security-Policy violation.
// Started by tests/pelmrs/web/PelmrsWebToolsTest.cpp.
import { copyFileSync } from 'node:fs';
import { expect, finish, noteFailure, openBrowser, options } from './common.mjs';

const opt = options(['url', 'phase', 'file', 'state', 'limit', 'command', 'shots']);
if (opt.phase === 'backup' && (!opt.user || !opt.password))
    throw new Error('missing --user or --password');
const t0 = Date.now();
const step = (text) => console.log(`-- ${text} (${Date.now() - t0} ms)`);
const at = (rel) => new URL(rel, opt.url).href;

const { browser, context, page, problems, visited, shot } = await openBrowser(opt.shots, {
    acceptDownloads: true, storageState: opt.phase === 'restore' ? opt.state : undefined,
});

try {
    if (opt.phase === 'backup') {
        step('login');
        await page.goto(at('login'));
        await page.fill('input[name=username]', opt.user);
        await page.fill('input[name=password]', opt.password);
        await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);

        step('the reports limit changed through the options form');
        await Promise.all([page.waitForURL(/\/settings$/), page.locator('a', { hasText: 'Settings' }).first().click()]);
        await shot('settings');
        await Promise.all([page.waitForURL(/\/server_options$/),
                           page.locator('a', { hasText: 'Advanced Server Options' }).click()]);
        await page.fill('input[name=max_report_files]', opt.limit);
        await Promise.all([page.waitForURL(/\/restart_server$/), page.locator('input[type=submit][value="Save"]').click()]);
        await shot('restart_question');
        await Promise.all([page.waitForURL(/\/settings$/), page.locator('input[value="No"]').click()]);

        step('a backup made and downloaded');
        await Promise.all([page.waitForURL(/\/backup_configuration\?token=/),
                           page.locator('input[value="Backup"]').click()]);
        await shot('backup');
        const [download] = await Promise.all([page.waitForEvent('download'),
                                              page.locator('a[href$=".bkx"]').click()]);
        copyFileSync(await download.path(), opt.file);
        await context.storageState({ path: opt.state });
    } else {
        step('the backup restored through the upload form');
        await page.goto(at('settings'));
        await Promise.all([page.waitForURL(/\/restore_configuration$/), page.locator('input[value="Restore"]').click()]);
        await shot('restore_form');
        await page.setInputFiles('input[name=backup_file]', opt.file);
        await Promise.all([page.waitForURL(/\/restart_server$/),
                           page.locator('input[type=submit][value="Restore"]').click()]);
        await shot('restored');

        step('the server restarted from its page');
        await Promise.all([page.waitForURL(/\/settings$/), page.locator('input[type=submit][value="Yes"]').click()]);
        // The restart stops every part of the server, the web server with
        // it, and starts them again; the message console, newest first,
        // then shows the web server's start above the restart command.
        const started = Date.now();
        const deadline = started + 60000;
        let back = false;
        while (!back && Date.now() < deadline) {
            await page.waitForTimeout(100);
            const probe = await context.request.get(at('message_console'), { failOnStatusCode: false, timeout: 5000 })
                .catch(() => null);
            if (probe === null || probe.status() !== 200)
                continue;
            const text = await probe.text();
            const restart = text.indexOf('SERVER RESTART COMMAND');
            const webStart = text.indexOf('Web server started on port');
            back = restart >= 0 && webStart >= 0 && webStart < restart;
        }
        expect(back, 'the web server did not start again after the restart');
        console.log(`   back after ${Date.now() - started} ms`);
        const login = await context.request.get(at('login'), { failOnStatusCode: false });
        expect(login.status() === 200, 'the login page does not answer after the restart');

        step('after the restart: the command is back, the limit kept, the session valid');
        await page.goto(at('status'));
        expect(!(await page.content()).includes('Session ID'), 'the session did not survive the restart');
        expect((await page.content()).includes(opt.command), 'the restored command is not listed');
        await page.goto(at('server_options'));
        expect(await page.locator('input[name=max_report_files]').inputValue() === opt.limit,
               'the reports limit was not kept');
        await shot('after_restart');
    }
} catch (error) {
    noteFailure(problems, page, visited, error);
    await shot(`failure_${opt.phase}`).catch(() => {});
} finally {
    await browser.close();
}

finish(problems, `settings run ${opt.phase} passed`);
