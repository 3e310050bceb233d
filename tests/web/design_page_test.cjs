#!/usr/bin/env node
// The design page in Debian's Chromium, headless, from file:// with every other request
// refused (but the data: URL of the module embedded in the page): a design opened, a slider moved, the page's curves and summary compared with
// lfsim response on the design the page saves (and with the program's own build of the page's
// functions, to 1e-9 dB), the exchange files and charts saved, drivers taken from a database,
// the page that lfsim page writes with designs in it, and a screenshot. Prints what it
// measured (load time, slider-to-redraw time, size); asserts none of them.
//
//   node design_page_test.cjs --page lfsim-design.html --lfsim lfsim --probe design_session_probe \
//        --node-modules node_modules --examples examples [--screenshot design-page.png]
'use strict';
const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

function options(argv) {
  const o = {};
  for (let i = 2; i < argv.length; i += 2) o[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const k of ['page', 'lfsim', 'probe', 'node-modules', 'examples'])
    if (!o[k]) throw new Error(`design_page_test: give --${k}`);
  return o;
}

// Chromium from LFSIM_CHROMIUM, else the first of its names on PATH.
function chromium() {
  if (process.env.LFSIM_CHROMIUM) return process.env.LFSIM_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser'])
      if (dir && fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('design_page_test: no chromium on PATH; install it (scripts/dependencies.sh web) or set LFSIM_CHROMIUM');
}

function lfsim(o, cwd, ...args) {
  return execFileSync(o.lfsim, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// A CSV table as columns of numbers (or texts), by name.
function csvColumns(text) {
  const [head, ...rows] = text.trim().split('\n');
  const names = head.split(',');
  const columns = Object.fromEntries(names.map((n) => [n, []]));
  for (const row of rows) row.split(',').forEach((v, i) => columns[names[i]].push(v));
  return columns;
}

async function waitForFile(file, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload') && fs.statSync(file).size > 0) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the page saved no ${path.basename(file)}`);
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// The [driver] keys of a design file's text, as numbers.
function driverKeys(text) {
  const table = text.split(/^\[/m).find((t) => t.startsWith('driver]'));
  const keys = {};
  for (const m of table.matchAll(/^(\w+)\s*=\s*([-+0-9.eE]+)/gm)) keys[m[1]] = Number(m[2]);
  return keys;
}

async function main() {
  const o = options(process.argv);
  const puppeteer = require(path.join(path.resolve(o['node-modules']), 'puppeteer-core'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lfsim-page-'));
  const profile = path.join(work, 'profile');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const design = 'bandpass6.toml';
  fs.copyFileSync(path.join(o.examples, design), path.join(work, design));

  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-gpu', `--user-data-dir=${profile}`, '--window-size=1400,1000'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args, userDataDir: profile });
  const refused = [];
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => m.type() === 'error' && problems.push(`console: ${m.text()}`));
    await page.setRequestInterception(true);
    // The page's own file, and the data: URL of the WebAssembly module embedded in it; nothing
    // else, so that a page that reached for the network would fail here.
    page.on('request', (r) => {
      if (r.url().startsWith('file:') || r.url().startsWith('data:')) return r.continue();
      refused.push(r.url().slice(0, 100));
      return r.abort();
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    const size = fs.statSync(o.page).size;
    await page.goto(pathToFileURL(path.resolve(o.page)).href);
    await page.waitForFunction(() => window.lfsimPage && window.lfsimPage.ready, { timeout: 30000 });
    const loadMs = await page.evaluate(() => window.lfsimPage.stats.loadMs);

    // A design opened as a user opens it.
    const input = await page.$('#open-design');
    await input.uploadFile(path.join(work, design));
    await page.waitForFunction(() => window.lfsimPage.designs.length === 1 && window.lfsimPage.designs[0].response);

    // The rear chamber's slider, moved with the mouse and then step by step with the keyboard.
    const field = await page.evaluate(() => {
      const f = window.lfsimPage.designs[0].fields.find((x) => x.key === 'volume' && x.title === '[[chamber]] "rear"');
      return `${f.table}|${f.table_key}|${f.key}`;
    });
    const slider = await page.$(`[data-field="${field}"] input[type=range]`);
    const box = await slider.boundingBox();
    await page.mouse.click(box.x + box.width * 0.7, box.y + box.height / 2);
    for (let i = 0; i < 40; ++i) await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => window.lfsimPage.stats.updates.length >= n, {}, 41);
    const state = await page.evaluate(() => {
      const p = window.lfsimPage;
      const d = p.designs[0];
      const data = (id) => p.charts[id].plot.data;
      const summary = {};
      for (const c of document.querySelectorAll('#summary tbody tr td[data-key]')) summary[c.dataset.key] = c.dataset.value === undefined ? c.textContent : Number(c.dataset.value);
      return {
        text: d.text, error: d.error, updates: p.stats.updates, computes: p.stats.computes,
        spl: data('spl'), impedance: data('impedance'), excursion: data('excursion'), duct: data('duct'),
        delay: data('group_delay'), phase: data('phase'), summary,
      };
    });
    const fieldText = await page.$eval(`[data-field="${field}"] input[type=number]`, (e) => e.value);
    assert.equal(state.error, null, 'the changed design has a response');
    const rear = state.text.match(/name = "rear"\nvolume = ([0-9.e+-]+)/);
    assert.ok(rear && Number(rear[1]) !== 25, `the slider changed the rear volume (${rear && rear[1]})`);
    // Written in its shortest exact form by the module, as the program writes numbers.
    const v = Number(fieldText);
    assert.equal(rear[1], Number.isInteger(v) ? `${v}.0` : String(v), 'the saved volume is the field\'s number');

    // Saved as a user saves it, and read back by lfsim: the page's curves are lfsim response's.
    await page.click('#save-design');
    const saved = (await waitForFile(path.join(downloads, design))).toString('utf8');
    assert.equal(saved, state.text, 'the saved file is the text the page computed');
    const cli = path.join(work, 'cli');
    fs.mkdirSync(cli);
    fs.writeFileSync(path.join(cli, design), saved);
    lfsim(o, cli, 'response', design);
    const table = csvColumns(fs.readFileSync(path.join(cli, 'response_bandpass6.csv'), 'utf8'));
    const x = state.spl[0];
    assert.equal(x.length, table.frequency_hz.length, 'as many frequencies as lfsim response');
    // lfsim response prints levels with four decimals and the rest with six significant digits.
    const printed = (page, text, what, i) => {
      const v = Number(text);
      const decimals = text.includes('e') ? 0 : (text.split('.')[1] || '').length;
      const digits = text.replace(/^-?0*\.?0*/, '').replace('.', '').replace(/e.*/, '').length;
      const half = what.endsWith('db') || what.endsWith('deg') ? 0.5 * 10 ** -decimals : 0.5 * 10 ** (Math.floor(Math.log10(Math.abs(v) || 1)) - digits + 1);
      assert.ok(Math.abs(page - v) <= half * (1 + 1e-9) + 1e-12, `${what} at ${x[i]} Hz: page ${page}, lfsim response ${text}`);
    };
    const curves = [['spl_db', state.spl[1]], ['impedance_ohm', state.impedance[1]], ['excursion_mm', state.excursion[1]],
      ['group_delay_ms', state.delay[1]], ['phase_deg', state.phase[1]]];
    if (table.max_spl_db) curves.push(['max_spl_db', state.spl[2]]);
    for (const [column, values] of curves) {
      assert.ok(table[column], `lfsim response writes ${column}`);
      values.forEach((v, i) => printed(v, table[column][i], column, i));
    }
    x.forEach((f, i) => printed(f, table.frequency_hz[i], 'frequency_hz', i));

    // To 1e-9 dB: the program's own build of the same functions, on the saved file.
    const native = JSON.parse(execFileSync(o.probe, [design], { cwd: cli, encoding: 'utf8' }));
    let worst = 0;
    native.spl_db.forEach((v, i) => (worst = Math.max(worst, Math.abs(v - state.spl[1][i]))));
    assert.ok(worst <= 1e-9, `the page's SPL is the program's to 1e-9 dB (worst ${worst} dB)`);
    for (const [key, v] of Object.entries(native.summary)) {
      if (typeof v !== 'number' || !(key in state.summary)) continue;
      assert.ok(Math.abs(state.summary[key] - v) <= 1e-9 * Math.max(1, Math.abs(v)), `summary ${key}: page ${state.summary[key]}, program ${v}`);
    }
    // The summary as lfsim response's response_summary.csv gives it.
    const summary = csvColumns(fs.readFileSync(path.join(cli, 'response_summary.csv'), 'utf8'));
    for (const [key, column] of [['f3_low_hz', 'f3_low_hz'], ['tuning_hz', 'tuning_hz'], ['peak_spl_db', 'peak_spl_db'],
      ['peak_hz', 'peak_hz'], ['max_voltage', 'max_voltage_v'], ['max_voltage_hz', 'max_voltage_hz']])
      printed(state.summary[key], summary[column][0], column, 0);
    assert.equal(state.summary.max_voltage_limit, summary.max_voltage_limit[0], 'the limit of the largest voltage');

    // The exchange files the page saves are lfsim response's, byte for byte.
    for (const kind of ['frd', 'zma']) {
      await page.click(`#save-${kind}`);
      const file = await waitForFile(path.join(downloads, `bandpass6.${kind}`));
      assert.ok(file.equals(fs.readFileSync(path.join(cli, `bandpass6.${kind}`))), `the page's ${kind} is lfsim response's`);
    }
    // Charts as SVG (lfsim plot's writer) and PNG.
    await page.click('#chart-spl .tools button:nth-child(1)');
    const svg = (await waitForFile(path.join(downloads, 'spl.svg'))).toString('utf8');
    assert.match(svg, /<svg[\s\S]*<\/svg>\s*$/, 'the SPL chart saved as SVG');
    await page.click('#chart-spl .tools button:nth-child(2)');
    const png = await waitForFile(path.join(downloads, 'spl.png'));
    assert.equal(png.subarray(1, 4).toString(), 'PNG', 'the SPL chart saved as PNG');

    // Drivers of a database: the listing lfsim drivers gives, and a driver's values in the
    // design as lfsim driver --design gives them.
    const db = path.join(path.dirname(o.examples), 'tests', 'fixtures', 'driver_database_layout.xml');
    fs.copyFileSync(db, path.join(work, 'db.xml'));
    await (await page.$('#open-database')).uploadFile(path.join(work, 'db.xml'));
    await page.waitForFunction(() => !document.getElementById('database-panel').hidden);
    const listing = lfsim(o, work, 'drivers', 'db.xml');
    const listed = await page.evaluate(() => [...document.querySelectorAll('#database-drivers tr[data-entry]:not(.problem)')].map((r) => r.cells[1].textContent));
    const cliCount = listing.match(/(\d+) of (\d+) drivers/);
    assert.equal(listed.length, Number(cliCount[1]), 'the page lists the drivers lfsim drivers lists');
    await page.type('#database-search', 'w8');
    await page.waitForFunction(() => document.querySelectorAll('#database-drivers tr[data-entry]').length === 1);
    await page.click('#database-drivers tr[data-entry]');
    await page.waitForFunction(() => /mass = (?!30\.0)/.test(window.lfsimPage.designs[0].text));
    const withDriver = await page.evaluate(() => ({ text: window.lfsimPage.designs[0].text, error: window.lfsimPage.designs[0].error }));
    assert.equal(withDriver.error, null);
    lfsim(o, work, 'driver', '--database', 'db.xml', '--model', 'W8-40', '--design', 'w8.toml');
    const expected = driverKeys(fs.readFileSync(path.join(work, 'w8.toml'), 'utf8'));
    const got = driverKeys(withDriver.text);
    for (const key of ['mass', 'radius', 'fs', 'qms', 're', 'bl', 'le', 'xmax', 'pe'])
      assert.equal(got[key], expected[key], `[driver] ${key} from the database`);

    // The page lfsim page writes opens with its designs.
    fs.copyFileSync(path.join(o.examples, 'vented.toml'), path.join(work, 'vented.toml'));
    lfsim(o, work, 'page', design, 'vented.toml', '--output', 'two.html');
    await page.goto(pathToFileURL(path.join(work, 'two.html')).href);
    await page.waitForFunction(() => window.lfsimPage && window.lfsimPage.ready, { timeout: 30000 });
    const preloaded = await page.evaluate(() => window.lfsimPage.designs.map((d) => [d.name, !!d.response]));
    assert.deepEqual(preloaded, [[design, true], ['vented.toml', true]], 'lfsim page preloads its designs');
    await page.screenshot({ path: o.screenshot || path.join(work, 'design-page.png') });

    assert.deepEqual(refused, [], 'the page asks for nothing but file://');
    assert.deepEqual(problems, [], 'no error on the page');
    const moves = state.updates.slice(1);
    const computes = state.computes.slice(1);
    console.log(`design page: ${size} bytes; loaded in ${loadMs.toFixed(1)} ms; slider to redrawn charts ` +
      `median ${median(moves).toFixed(2)} ms, max ${Math.max(...moves).toFixed(2)} ms over ${moves.length} moves, ` +
      `of which lfsim's code median ${median(computes).toFixed(2)} ms (${x.length} frequencies, ${design})`);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
