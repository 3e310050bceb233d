#!/usr/bin/env node
// Writes the design page: web/page.html with its style, the plotting library, lfsim's
// WebAssembly module and the page's script inlined, so that the one file opens from file://
// with nothing beside it; and the same page as a C++ source that lfsim embeds for lfsim page.
//
//   node web/build_page.cjs --sources web --wasm lfsim_wasm.js --uplot node_modules/uplot/dist \
//        --html lfsim-design.html --cpp page_template.cpp
'use strict';
const fs = require('fs');
const path = require('path');

function options(argv) {
  const o = {};
  for (let i = 2; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`build_page: unexpected argument '${argv[i]}'`);
    o[argv[i].slice(2)] = argv[i + 1];
  }
  for (const k of ['sources', 'wasm', 'uplot', 'html', 'cpp'])
    if (!o[k]) throw new Error(`build_page: give --${k}`);
  return o;
}

// Text that goes inside an element must not close it early.
function inline(text, element, file) {
  if (new RegExp(`</${element}`, 'i').test(text) || (element === 'script' && /<!--/.test(text)))
    throw new Error(`build_page: ${file} holds text that would end its <${element}> element early`);
  return text;
}

function replaceOnce(html, marker, text) {
  const at = html.indexOf(marker);
  if (at < 0 || html.indexOf(marker, at + 1) >= 0) throw new Error(`build_page: page.html must hold ${marker} once`);
  return html.slice(0, at) + text + html.slice(at + marker.length);
}

// The page as a C++ string: raw literals of at most 16 000 bytes each (cut between whole UTF-8
// characters), which the compiler joins.
function cppSource(html) {
  const bytes = Buffer.from(html, 'utf8');
  const delimiter = 'lfsim_page';
  if (html.includes(`)${delimiter}"`)) throw new Error('build_page: the page holds the delimiter of its C++ literal');
  const parts = [];
  for (let at = 0; at < bytes.length;) {
    let end = Math.min(at + 16000, bytes.length);
    while (end < bytes.length && (bytes[end] & 0xc0) === 0x80) --end;
    parts.push(`R"${delimiter}(${bytes.subarray(at, end).toString('utf8')})${delimiter}"`);
    at = end;
  }
  return `// Written by web/build_page.cjs: the design page that lfsim page writes, with its designs'
// element empty.
#include "page/page_template.hpp"

namespace lfsim {

namespace {

const char page[] =
${parts.join('\n')};

}  // namespace

std::string_view design_page_template() { return {page, sizeof page - 1}; }

}  // namespace lfsim
`;
}

function main() {
  const o = options(process.argv);
  const read = (file) => fs.readFileSync(file, 'utf8');
  const source = (name) => read(path.join(o.sources, name));
  let html = source('page.html');
  const style = inline(read(path.join(o.uplot, 'uPlot.min.css')), 'style', 'uPlot.min.css') + '\n' +
                inline(source('page.css'), 'style', 'page.css');
  html = replaceOnce(html, '<!-- lfsim:style -->', `<style>\n${style}</style>`);
  const scripts = [
    [path.join(o.uplot, 'uPlot.iife.min.js'), 'uPlot.iife.min.js'],
    [o.wasm, path.basename(o.wasm)],
    [path.join(o.sources, 'page.js'), 'page.js'],
  ].map(([file, name]) => `<script>\n${inline(read(file), 'script', name)}\n</script>`);
  html = replaceOnce(html, '<!-- lfsim:scripts -->', scripts.join('\n'));
  fs.writeFileSync(o.html, html);
  const cpp = cppSource(html);
  // Unchanged text keeps its time, so that lfsim is not linked again for nothing.
  if (!fs.existsSync(o.cpp) || read(o.cpp) !== cpp) fs.writeFileSync(o.cpp, cpp);
}

try {
  main();
} catch (e) {
  console.error(e.message);
  process.exit(1);
}
