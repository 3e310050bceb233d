#!/usr/bin/env node
// lfsim serve: the page over HTTP on 127.0.0.1 with the folder's design files, read again on
// every request; anything but the page is not found.
//
//   node serve_test.cjs --lfsim lfsim --examples examples
'use strict';
const assert = require('assert/strict');
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const o = {};
for (let i = 2; i < process.argv.length; i += 2) o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

function get(port, where) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: where }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode, body }));
    }).on('error', reject);
  });
}

// The JSON of the page's designs element.
function designs(html) {
  const m = html.match(/<script type="application\/json" id="lfsim-designs">([\s\S]*?)<\/script>/);
  assert.ok(m, 'the page has its designs element');
  return JSON.parse(m[1]);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lfsim-serve-'));
  fs.copyFileSync(path.join(o.examples, 'vented.toml'), path.join(work, 'vented.toml'));
  fs.writeFileSync(path.join(work, 'notes.toml'), 'title = "not a design"\n');
  const server = spawn(o.lfsim, ['serve', work, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  server.stderr.on('data', (c) => (err += c));
  try {
    const port = await new Promise((resolve, reject) => {
      let out = '';
      server.stdout.on('data', (c) => {
        out += c;
        const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
        if (m) resolve(Number(m[1]));
      });
      server.on('exit', (code) => reject(new Error(`lfsim serve ended with ${code}: ${err}`)));
    });
    let page = await get(port, '/');
    assert.equal(page.status, 200);
    assert.deepEqual(designs(page.body).map((d) => d.name), ['vented.toml']);
    assert.equal(designs(page.body)[0].text, fs.readFileSync(path.join(work, 'vented.toml'), 'utf8'));
    assert.match(err, /lfsim: warning: notes\.toml: .*the page leaves it out/);
    // A design added to the folder is in the next page.
    fs.copyFileSync(path.join(o.examples, 'sealed.toml'), path.join(work, 'sealed.toml'));
    page = await get(port, '/');
    assert.deepEqual(designs(page.body).map((d) => d.name), ['sealed.toml', 'vented.toml']);
    assert.equal((await get(port, '/vented.toml')).status, 404, 'the server gives the page and nothing else');
  } finally {
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
