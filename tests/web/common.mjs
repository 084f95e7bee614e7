// What every browser run shares: its options, the system's chromium started
// headless, and a page that records any dialog, page error or
// Content-Security-Policy violation as a problem, so that a run fails on them.
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import path from 'node:path';
import process from 'node:process';

// The "--name value" pairs of the command line; every name in required must
// be there.
export function options(required) {
    const out = {};
    const argv = process.argv.slice(2);
    for (let i = 0; i + 1 < argv.length; i += 2)
        out[argv[i].replace(/^--/, '')] = argv[i + 1];
    for (const name of required)
        if (!out[name])
            throw new Error(`missing --${name}`);
    return out;
}

function browserPath() {
    for (const candidate of [process.env.PELMR_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
        if (candidate && existsSync(candidate))
            return candidate;
    throw new Error('no chromium found (apt-get install chromium)');
}

export const expect = (condition, text) => {
    if (!condition)
        throw new Error(text);
};

// Starts the browser and opens one page; contextOptions add to the context's
// own (certificate errors ignored, a 1200x760 view). problems collects what
// makes the run fail, visited the pages the browser went through.
export async function openBrowser(shots, contextOptions = {}) {
    const problems = [];
    const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--no-first-run', '--disable-default-apps', '--metrics-recording-only'];
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const browser = await chromium.launch({ executablePath: browserPath(), headless: true, args });
    const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1200, height: 760 },
                                               ...contextOptions });
    await context.addInitScript(() => {
        document.addEventListener('securitypolicyviolation', (e) => {
            console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
        });
    });
    const page = await context.newPage();
    page.on('dialog', async (dialog) => {
        problems.push(`dialog: ${dialog.type()} ${dialog.message()}`);
        await dialog.dismiss();
    });
    const visited = [];
    page.on('request', (request) => {
        if (request.isNavigationRequest())
            visited.push(`${request.method()} ${request.url().replace(/token=[0-9a-f]+/, 'token=...')}`);
    });
    // A picture, style sheet or script a page names must be served: a
    // missing one is a broken page even when nothing else fails.
    page.on('response', (response) => {
        const kind = response.request().resourceType();
        if (response.status() >= 400 && ['image', 'stylesheet', 'script', 'font'].includes(kind))
            problems.push(`missing ${kind}: ${response.status()} ${response.url().replace(/token=[0-9a-f]+/, 'token=...')}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        const text = message.text();
        if (/Content.Security.Policy|CSP violation|Refused to/i.test(text))
            problems.push(`console: ${text}`);
    });
    const shot = async (name) => page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
    return { browser, context, page, problems, visited, shot };
}

// Records what a user would count as a page that went wrong: every console
// error, every answer of 400 or more, every request that failed other than
// one cut short by leaving its page. The run decides what is a failure.
export function watchRefusals(page) {
    const seen = { errors: [], refused: [], failed: [] };
    page.on('console', (message) => {
        if (message.type() === 'error')
            seen.errors.push(`${page.url()}: ${message.text()}`);
    });
    page.on('response', (response) => {
        if (response.status() >= 400)
            seen.refused.push(`${response.status()} ${response.request().method()} ${response.url()}`);
    });
    page.on('requestfailed', (request) => {
        if (request.failure()?.errorText !== 'net::ERR_ABORTED')
            seen.failed.push(`${request.url()} ${request.failure()?.errorText}`);
    });
    return seen;
}

// Logs in through the login page as opt.user and waits for the status page.
export async function logIn(page, opt) {
    await page.goto(new URL('login', opt.url).href);
    await page.fill('input[name=username]', opt.user);
    await page.fill('input[name=password]', opt.password);
    await Promise.all([page.waitForURL(/\/status$/), page.locator('input[type=submit][value="Login"]').click()]);
}

// Notes a failed step: the error as a problem, where the browser was and the
// pages it went through.
export function noteFailure(problems, page, visited, error) {
    problems.push(`${error.message}`);
    console.log(`   page: ${page.url()}`);
    console.log(`   visited:\n     ${visited.join('\n     ')}`);
}

// Ends the run: exit status 1 with every problem, else the passing line.
export function finish(problems, passed) {
    if (problems.length) {
        for (const p of problems)
            console.log(`FAIL ${p}`);
        process.exit(1);
    }
    console.log(passed);
}
