// The design page: design files opened, changed and saved through lfsim's own code (compiled to
// WebAssembly, the module createLfsim), their curves drawn with uPlot, all in the browser.
// Nothing here computes physics: every number comes from the module, as lfsim response gives it.
'use strict';
(() => {
  const COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2'];
  const LIMIT_COLOUR = '#555555';
  const page = {
    lfsim: null,
    designs: [],
    reference: 0,
    active: -1,
    database: null,
    charts: {},
    // Measured as the page runs: the load time, and for every change of a value the time until
    // every chart has drawn its new curves, and the part of it that lfsim's code takes (the
    // edit, the response and its reading).
    stats: { loadMs: null, updates: [], computes: [] },
    ready: false,
  };
  window.lfsimPage = page;
  const $ = (id) => document.getElementById(id);

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function say(text, error) {
    const s = $('status');
    s.textContent = text;
    s.className = error ? 'error' : '';
  }

  function call(name, ...args) {
    return JSON.parse(page.lfsim[name](...args));
  }

  function range() {
    return {
      from: Number($('range-from').value),
      to: Number($('range-to').value),
      perOctave: Math.round(Number($('range-per-octave').value)),
    };
  }

  function baseName(path) {
    return path.slice(path.lastIndexOf('/') + 1);
  }

  function label(design) {
    return baseName(design.name).replace(/\.toml$/, '');
  }

  // ---- designs and their values --------------------------------------------------------------

  function fieldId(f) {
    return `${f.table}|${f.table_key}|${f.key}`;
  }

  function editsText(d) {
    return [...d.edits.values()].map((e) => `${e.table}\t${e.table_key}\t${e.key}\t${e.value}`).join('\n');
  }

  // The design's text with its edits, and its response over the page's range; false (the error
  // kept in d.error, the last good response kept) when lfsim refuses either.
  function computeDesign(d) {
    const r = range();
    let text = d.original;
    if (d.edits.size) {
      const edited = call('editedDesign', d.original, d.name, editsText(d));
      if (!edited.ok) {
        d.error = edited.error;
        return false;
      }
      text = edited.text;
    }
    const response = call('designResponse', text, d.name, r.from, r.to, r.perOctave);
    if (!response.ok) {
      d.error = response.error;
      return false;
    }
    d.text = text;
    d.response = response;
    d.error = null;
    return true;
  }

  function addDesign(name, text) {
    const fields = call('designFields', text, name);
    if (!fields.ok) {
      say(fields.error, true);
      return false;
    }
    const d = {
      name,
      original: text,
      text,
      fields: fields.fields,
      edits: new Map(),
      colour: COLOURS[page.designs.length % COLOURS.length],
      response: null,
      error: null,
    };
    computeDesign(d);
    page.designs.push(d);
    page.active = page.designs.length - 1;
    renderDesigns();
    renderValues();
    refresh();
    say(`${name} opened`);
    return true;
  }

  function currentValue(d, f) {
    const e = d.edits.get(fieldId(f));
    if (!e) return f.kind === 'choice' ? f.text : f.value;
    return f.kind === 'choice' ? e.value.slice(1, -1) : Number(e.value);
  }

  // A change of one value: the design computed again and every chart redrawn, timed.
  function setValue(d, f, value) {
    const started = performance.now();
    d.edits.set(fieldId(f), { table: f.table, table_key: f.table_key, key: f.key, value });
    computeDesign(d);
    page.stats.computes.push(performance.now() - started);
    refresh(started);
  }

  // The span a slider covers, from the current value: a quarter to four times it on a log
  // scale, within the key's own range; from 0 on a linear scale for a value of 0.
  function sliderSpan(f, v) {
    const within = f.bound === 'within' || f.bound === 'zero_or_within';
    if (f.kind === 'whole') return { lo: f.low, hi: f.high, log: false };
    let lo = v > 0 ? v / 4 : 0;
    let hi = v > 0 ? v * 4 : f.example > 0 ? f.example * 4 : 1;
    if (within) {
      lo = Math.max(lo, f.low);
      hi = Math.min(hi, f.high);
    }
    if (f.bound === 'zero_or_within' && v === 0) lo = 0;
    return { lo, hi, log: v > 0 && lo > 0 };
  }

  function toSlider(span, v) {
    if (span.hi <= span.lo) return 500;
    const t = span.log ? Math.log(v / span.lo) / Math.log(span.hi / span.lo) : (v - span.lo) / (span.hi - span.lo);
    return Math.round(1000 * Math.min(1, Math.max(0, t)));
  }

  function fromSlider(span, position, whole) {
    const t = position / 1000;
    const v = span.log ? span.lo * Math.pow(span.hi / span.lo, t) : span.lo + t * (span.hi - span.lo);
    return whole ? Math.round(v) : Number(v.toPrecision(4));
  }

  function valueControl(d, f) {
    const row = element('div', 'value' + (f.present ? '' : ' absent'));
    const name = element('label', '', f.key);
    name.title = `${f.title} ${f.key}: ${f.meaning}` + (f.fallback ? ` (absent: ${f.fallback})` : '');
    row.append(name);
    row.dataset.field = fieldId(f);
    if (f.kind === 'choice') {
      const select = element('select');
      for (const c of f.choices) select.append(new Option(c, c, false, c === currentValue(d, f)));
      select.addEventListener('change', () => setValue(d, f, `"${select.value}"`));
      row.append(element('span'), select, element('span'));
      return row;
    }
    const slider = element('input');
    slider.type = 'range';
    slider.min = 0;
    slider.max = 1000;
    const number = element('input');
    number.type = 'number';
    number.step = 'any';
    let span = sliderSpan(f, currentValue(d, f));
    const show = (v) => {
      slider.value = toSlider(span, v);
      number.value = String(v);
    };
    show(currentValue(d, f));
    slider.addEventListener('input', () => {
      const v = fromSlider(span, Number(slider.value), f.kind === 'whole');
      number.value = String(v);
      setValue(d, f, String(v));
    });
    // Let go, the slider's span is centred on the value it reached.
    slider.addEventListener('change', () => {
      span = sliderSpan(f, currentValue(d, f));
      show(currentValue(d, f));
    });
    number.addEventListener('change', () => {
      const v = Number(number.value);
      if (number.value.trim() === '' || !Number.isFinite(v)) return;
      setValue(d, f, String(v));
      span = sliderSpan(f, v);
      show(v);
    });
    row.append(slider, number, element('span', 'unit', f.unit));
    return row;
  }

  function renderValues() {
    const box = $('values');
    box.replaceChildren();
    const d = page.designs[page.active];
    $('active-name').textContent = d ? d.name : 'the design';
    if (!d) return;
    const tables = new Map();
    for (const f of d.fields) {
      const key = `${f.table}|${f.table_key}`;
      if (!tables.has(key)) tables.set(key, { title: f.title, given: [], absent: [] });
      tables.get(key)[f.present ? 'given' : 'absent'].push(f);
    }
    for (const t of tables.values()) {
      box.append(element('div', 'table-title', t.title));
      for (const f of t.given) box.append(valueControl(d, f));
      if (t.absent.length) {
        const more = element('details');
        more.append(element('summary', '', `values ${t.title} may add (${t.absent.length})`));
        for (const f of t.absent) more.append(valueControl(d, f));
        box.append(more);
      }
    }
  }

  function renderDesigns() {
    const table = $('designs');
    table.replaceChildren();
    $('no-designs').hidden = page.designs.length > 0;
    page.designs.forEach((d, i) => {
      const row = table.insertRow();
      const swatch = element('span', 'swatch');
      swatch.style.background = d.colour;
      const name = row.insertCell();
      name.append(swatch, i === page.active ? element('b', '', d.name) : d.name);
      const reference = element('input');
      reference.type = 'radio';
      reference.name = 'reference';
      reference.checked = i === page.reference;
      reference.title = 'the reference the others are compared with';
      reference.addEventListener('change', () => {
        page.reference = i;
        refresh();
      });
      const refCell = row.insertCell();
      refCell.append(reference, ' reference');
      const edit = element('button', '', 'edit');
      edit.disabled = i === page.active;
      edit.addEventListener('click', () => {
        page.active = i;
        renderDesigns();
        renderValues();
      });
      const remove = element('button', '', '×');
      remove.title = 'close this design';
      remove.addEventListener('click', () => {
        page.designs.splice(i, 1);
        if (page.reference >= page.designs.length) page.reference = 0;
        if (page.active >= page.designs.length) page.active = page.designs.length - 1;
        renderDesigns();
        renderValues();
        refresh();
      });
      row.insertCell().append(edit, ' ', remove);
    });
    for (const id of ['save-design', 'save-frd', 'save-zma']) $(id).disabled = page.active < 0;
  }

  // ---- summary ----------------------------------------------------------------------------------

  function figure(v, digits) {
    return v === null || v === undefined ? '–' : Number(v).toPrecision(digits);
  }

  function renderSummary() {
    const table = $('summary');
    table.replaceChildren();
    const shown = page.designs.filter((d) => d.response);
    if (!shown.length) return;
    const head = table.createTHead().insertRow();
    for (const h of ['design', 'f3 [Hz]', 'tuning [Hz]', 'peak [dB]', 'at [Hz]', 'largest voltage [V]', 'limit', 'at [Hz]',
      'Δ f3 [Hz]', 'Δ peak [dB]'])
      head.append(element('th', '', h));
    const body = table.createTBody();
    const ref = page.designs[page.reference] && page.designs[page.reference].response;
    for (const d of page.designs) {
      if (!d.response) continue;
      const s = d.response.summary;
      const row = body.insertRow();
      row.dataset.design = d.name;
      if (page.designs[page.reference] === d) row.className = 'reference';
      const name = row.insertCell();
      const swatch = element('span', 'swatch');
      swatch.style.background = d.colour;
      name.append(swatch, d.name);
      const cell = (key, v, digits) => {
        const c = row.insertCell();
        c.className = 'number';
        c.dataset.key = key;
        if (v !== null && v !== undefined) c.dataset.value = String(v);
        c.textContent = figure(v, digits);
      };
      cell('f3_low_hz', s.f3_low_hz, 4);
      cell('tuning_hz', s.tuning_hz, 4);
      cell('peak_spl_db', s.peak_spl_db, 4);
      cell('peak_hz', s.peak_hz, 4);
      cell('max_voltage', s.max_voltage, 4);
      const limit = row.insertCell();
      limit.dataset.key = 'max_voltage_limit';
      limit.textContent = s.max_voltage_limit || '–';
      cell('max_voltage_hz', s.max_voltage_hz, 4);
      const differs = ref && page.designs[page.reference] !== d;
      cell('delta_f3_hz', differs && s.f3_low_hz !== null && ref.summary.f3_low_hz !== null ? s.f3_low_hz - ref.summary.f3_low_hz : null, 3);
      cell('delta_peak_db', differs ? s.peak_spl_db - ref.summary.peak_spl_db : null, 3);
    }
  }

  function renderWarnings() {
    const box = $('warnings');
    box.replaceChildren();
    for (const d of page.designs) {
      if (d.error) box.append(element('p', 'error', d.error));
      else if (d.response) for (const w of d.response.warnings) box.append(element('p', '', `lfsim: warning: ${d.name}: ${w}`));
    }
  }

  // ---- charts -----------------------------------------------------------------------------------

  // What each chart draws of a design's response, and the limit lines it adds.
  const CHART_KINDS = [
    {
      id: 'spl', title: 'SPL', y: 'SPL [dB]', scale: 'level',
      lines: (d, r) => [
        { label: label(d), values: r.spl_db },
        ...(r.max_spl_db ? [{ label: `${label(d)} largest SPL`, values: r.max_spl_db, dashed: true }] : []),
      ],
    },
    { id: 'impedance', title: 'Impedance', y: 'impedance [ohm]', lines: (d, r) => [{ label: label(d), values: r.impedance_ohm }] },
    {
      id: 'excursion', title: 'Excursion', y: 'peak excursion [mm]',
      lines: (d, r) => [
        { label: label(d), values: r.excursion_mm },
        ...r.radiators.map((p) => ({ label: `${label(d)} ${p.name}`, values: p.excursion_mm, dotted: true })),
      ],
      limits: (r) => [
        ...(r.xmax_mm !== null ? [{ label: 'xmax', value: r.xmax_mm, unit: 'mm' }] : []),
        ...r.radiators.filter((p) => p.xmax_mm !== null).map((p) => ({ label: `${p.name} xmax`, value: p.xmax_mm, unit: 'mm' })),
      ],
    },
    {
      id: 'duct', title: 'Duct air speed', y: 'peak air speed [m/s]',
      lines: (d, r) => r.ducts.map((p, k) => ({ label: `${label(d)} ${p.name}`, values: p.velocity_m_s, dotted: k > 0 })),
      limits: (r) => (r.ducts.length ? [{ label: 'duct speed', value: r.duct_speed_m_s, unit: 'm/s' }] : []),
    },
    { id: 'group_delay', title: 'Group delay', y: 'group delay [ms]', lines: (d, r) => [{ label: label(d), values: r.group_delay_ms }] },
    { id: 'phase', title: 'Phase', y: 'phase [degrees]', lines: (d, r) => [{ label: label(d), values: r.phase_deg }] },
  ];

  // The series of one chart over the designs: the reference's lines drawn wider.
  function chartSeries(kind) {
    const series = [];
    const limits = new Map();
    page.designs.forEach((d, i) => {
      if (!d.response) return;
      for (const line of kind.lines(d, d.response))
        series.push({ ...line, colour: d.colour, width: i === page.reference ? 2.5 : 1.25 });
      if (kind.limits)
        for (const l of kind.limits(d.response)) limits.set(`${l.label} ${l.value}`, l);
    });
    const x = page.designs.find((d) => d.response).response.frequency_hz;
    for (const l of limits.values())
      series.push({
        label: `${l.label} ${Number(l.value.toPrecision(4))} ${l.unit}`,
        values: x.map(() => l.value), colour: LIMIT_COLOUR, width: 1, dashed: true, limit: true,
      });
    return { x, series };
  }

  let pendingDraws = 0;
  let drawsStarted = null;

  function chartDrawn() {
    if (pendingDraws <= 0) return;
    if (--pendingDraws === 0 && drawsStarted !== null) {
      page.stats.updates.push(performance.now() - drawsStarted);
      drawsStarted = null;
    }
  }

  function chartWidth() {
    const box = $('charts');
    const columns = Math.max(1, Math.floor((box.clientWidth + 10) / 440));
    return Math.max(320, Math.floor((box.clientWidth - 10 * (columns - 1)) / columns) - 10);
  }

  function makeChart(kind, holder, x, series) {
    const opts = {
      width: chartWidth(),
      height: 240,
      title: kind.title,
      // The frequency axis spans the curves' own range, not the decades around it.
      scales: { x: { time: false, distr: 3, log: 10, range: (u, lo, hi) => [lo, hi] } },
      axes: [
        { label: 'frequency [Hz]', values: (u, splits) => splits.map((v) => (v === null ? '' : String(Number(v.toPrecision(3))))) },
        { label: kind.y, size: 56 },
      ],
      series: [
        { label: 'Hz', value: (u, v) => (v === null ? '–' : v.toPrecision(4)) },
        ...series.map((s) => ({
          label: s.label, stroke: s.colour, width: s.width,
          dash: s.dashed ? [8, 5] : s.dotted ? [2, 3] : undefined,
          points: { show: false },
          value: (u, v) => (v === null ? '–' : v.toPrecision(5)),
        })),
      ],
      hooks: { draw: [chartDrawn] },
    };
    return new uPlot(opts, [x, ...series.map((s) => s.values)], holder);
  }

  // Every chart drawn with the designs' curves: new data for the same lines, a new chart when
  // the lines themselves changed. started: when the change began, for the update time.
  function refresh(started) {
    renderSummary();
    renderWarnings();
    const box = $('charts');
    const any = page.designs.some((d) => d.response);
    if (!any) {
      for (const c of Object.values(page.charts)) c.plot.destroy();
      page.charts = {};
      box.replaceChildren();
      return;
    }
    pendingDraws = CHART_KINDS.length;
    drawsStarted = started === undefined ? null : started;
    for (const kind of CHART_KINDS) {
      const { x, series } = chartSeries(kind);
      const signature = JSON.stringify([x.length, x[0], series.map((s) => [s.label, s.colour, s.width, !!s.dashed, !!s.dotted])]);
      let chart = page.charts[kind.id];
      if (chart && chart.signature === signature) {
        chart.series = series;
        chart.x = x;
        chart.plot.setData([x, ...series.map((s) => s.values)]);
        continue;
      }
      if (chart) chart.plot.destroy();
      let holder = document.getElementById(`chart-${kind.id}`);
      if (!holder) {
        holder = element('div', 'chart');
        holder.id = `chart-${kind.id}`;
        const tools = element('div', 'tools');
        for (const [text, save] of [['SVG', saveSvg], ['PNG', savePng]]) {
          const b = element('button', '', text);
          b.addEventListener('click', () => save(kind));
          tools.append(b);
        }
        holder.append(tools);
        box.append(holder);
      }
      const plotBox = element('div');
      const old = holder.querySelector('.plot');
      if (old) old.remove();
      plotBox.className = 'plot';
      holder.append(plotBox);
      page.charts[kind.id] = { kind, signature, x, series, plot: makeChart(kind, plotBox, x, series) };
    }
  }

  window.addEventListener('resize', () => {
    const w = chartWidth();
    for (const c of Object.values(page.charts)) c.plot.setSize({ width: w, height: 240 });
  });

  // ---- files out ---------------------------------------------------------------------------------

  function download(name, content, type) {
    const blob = content instanceof Blob ? content : new Blob([content], { type });
    const a = element('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function activeDesign() {
    return page.designs[page.active];
  }

  function saveDesign() {
    const d = activeDesign();
    if (!d) return;
    download(baseName(d.name), d.text, 'application/toml');
    say(`${baseName(d.name)} saved`);
  }

  function saveExchange(kind) {
    const d = activeDesign();
    if (!d) return;
    const r = range();
    const file = call('designExchange', d.text, d.name, r.from, r.to, r.perOctave, kind);
    if (!file.ok) return say(file.error, true);
    download(`${label(d)}.${kind}`, file.text, 'text/plain');
    say(`${label(d)}.${kind} saved`);
  }

  // The chart as lfsim plot draws its charts, from the curves on the page.
  function saveSvg(kind) {
    const chart = page.charts[kind.id];
    if (!chart) return;
    const lines = [`title\t${kind.title}`, `subtitle\tfrom the design page: ${page.designs.filter((d) => d.response).map((d) => d.name).join(', ')}`,
      'x\tfrequency [Hz]', `y\t${kind.y}\t${kind.scale || 'linear'}`];
    for (const s of chart.series) {
      const points = chart.x.map((x, i) => `${x} ${s.values[i] === null ? 'null' : s.values[i]}`).join(' ');
      lines.push(`series\t${s.label}\t${s.colour}\t${s.dashed || s.dotted ? 1 : 0}\t${points}`);
    }
    const svg = call('chartSvg', lines.join('\n'));
    if (!svg.ok) return say(svg.error, true);
    download(`${kind.id}.svg`, svg.text, 'image/svg+xml');
  }

  // The chart's canvas under its title, with a legend of its lines below.
  function savePng(kind) {
    const chart = page.charts[kind.id];
    if (!chart) return;
    const source = chart.plot.ctx.canvas;
    const scale = source.width / chart.plot.width;
    const row = 18 * scale;
    const canvas = document.createElement('canvas');
    canvas.width = source.width;
    canvas.height = source.height + row * (2 + chart.series.length);
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = '#1b1b1b';
    ctx.font = `bold ${14 * scale}px sans-serif`;
    ctx.fillText(kind.title, 8 * scale, row);
    ctx.drawImage(source, 0, row * 1.5);
    ctx.font = `${12 * scale}px sans-serif`;
    chart.series.forEach((s, i) => {
      const y = source.height + row * (2 + i);
      ctx.strokeStyle = s.colour;
      ctx.lineWidth = s.width * scale;
      ctx.setLineDash(s.dashed ? [8 * scale, 5 * scale] : s.dotted ? [2 * scale, 3 * scale] : []);
      ctx.beginPath();
      ctx.moveTo(12 * scale, y - 4 * scale);
      ctx.lineTo(40 * scale, y - 4 * scale);
      ctx.stroke();
      ctx.fillText(s.label, 48 * scale, y);
    });
    canvas.toBlob((blob) => download(`${kind.id}.png`, blob), 'image/png');
  }

  // ---- driver database ---------------------------------------------------------------------------

  // Each driver element's texts for lfsim's reading: its attribute, else its child element of
  // that name; the line it starts on, counted in the file's text.
  function databaseEntries(text, keys, elementName) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const broken = doc.getElementsByTagName('parsererror')[0];
    if (broken) throw new Error(`not valid XML (${broken.textContent.trim().split('\n')[0]})`);
    // Comments and CDATA hold no element: blanked (their newlines kept) before the count.
    const bare = text.replace(/<!-{2}[\s\S]*?-{2}>|<!\[CDATA\[[\s\S]*?\]\]>/g, (m) => m.replace(/[^\n]/g, ' '));
    const starts = [];
    const tag = new RegExp(`<${elementName}[\\s/>]`, 'g');
    for (let m; (m = tag.exec(bare));) starts.push(bare.slice(0, m.index).split('\n').length);
    const escape = (s) => s.replace(/\\/g, '\\\\').replace(/\t/g, '\\t').replace(/\n/g, '\\n');
    const lines = [];
    [...doc.getElementsByTagName(elementName)].forEach((node, i) => {
      lines.push(`@\t${starts[i] || 0}`);
      for (const key of keys) {
        let value = null;
        if (node.hasAttribute(key)) value = node.getAttribute(key);
        else {
          const child = [...node.children].find((c) => c.tagName === key);
          const textNode = child && [...child.childNodes].find((c) => c.nodeType === Node.TEXT_NODE || c.nodeType === Node.CDATA_SECTION_NODE);
          if (child) value = textNode ? textNode.nodeValue : '';
        }
        if (value !== null) lines.push(`${key}\t${escape(value)}`);
      }
    });
    return lines.join('\n');
  }

  function openDatabase(name, text) {
    const layout = call('databaseLayout');
    try {
      page.database = { name, entries: databaseEntries(text, layout.keys, layout.element) };
    } catch (e) {
      return say(`lfsim: ${name}: ${e.message}`, true);
    }
    const all = call('databaseDrivers', page.database.entries, '');
    if (!all.count) return say(`lfsim: ${name}: ${layout.empty}`, true);
    $('database-panel').hidden = false;
    $('database-name').textContent = name;
    renderDatabase();
    say(`${name}: ${all.count} drivers`);
  }

  function renderDatabase() {
    const db = page.database;
    const found = call('databaseDrivers', db.entries, $('database-search').value);
    const table = $('database-drivers');
    table.replaceChildren();
    const shown = found.drivers.slice(0, 200);
    $('database-count').textContent = `${found.drivers.length} of ${found.count} drivers` +
      (shown.length < found.drivers.length ? `, the first ${shown.length} shown` : '') + '; click one to put it in the design';
    const head = table.insertRow();
    for (const h of ['vendor', 'model', 'fs', 'qts', 'vas', 'xmax']) head.append(element('th', '', h));
    for (const d of shown) {
      const row = table.insertRow();
      row.dataset.entry = d.entry;
      row.insertCell().textContent = d.vendor;
      row.insertCell().textContent = d.model;
      for (const k of ['fs', 'qts', 'vas', 'xmax']) row.insertCell().textContent = d.values[k] === undefined ? '–' : String(d.values[k]);
      if (d.problem) {
        row.className = 'problem';
        row.title = d.problem;
        continue;
      }
      row.addEventListener('click', () => useDriver(d.entry));
    }
  }

  // The driver's values in the active design's [driver], as lfsim driver --design gives them.
  function useDriver(entry) {
    const d = activeDesign();
    if (!d) return say('open a design first: the driver goes into its [driver]', true);
    const driver = call('databaseDriver', page.database.entries, page.database.name, entry);
    if (!driver.ok) return say(driver.error, true);
    const table = Math.min(...d.fields.filter((f) => f.table_key === 'driver' && f.table >= 0).map((f) => f.table));
    const started = performance.now();
    for (const [key, value] of Object.entries(driver.values)) {
      const f = d.fields.find((x) => x.table === table && x.key === key);
      if (f) d.edits.set(fieldId(f), { table, table_key: 'driver', key, value: String(value) });
      else d.edits.set(`${table}|driver|${key}`, { table, table_key: 'driver', key, value: String(value) });
    }
    computeDesign(d);
    renderValues();
    refresh(started);
    say(d.error ? d.error : `${driver.title} in ${d.name}` + (driver.warnings.length ? `; ${driver.warnings.join('; ')}` : ''), !!d.error);
  }

  // ---- files in ----------------------------------------------------------------------------------

  function readFiles(input, take) {
    for (const file of input.files) {
      const reader = new FileReader();
      reader.onload = () => take(file.name, String(reader.result));
      reader.readAsText(file);
    }
    input.value = '';
  }

  function start(lfsim) {
    page.lfsim = lfsim;
    $('open-design').addEventListener('change', (e) => readFiles(e.target, addDesign));
    $('open-database').addEventListener('change', (e) => readFiles(e.target, openDatabase));
    $('database-search').addEventListener('input', () => page.database && renderDatabase());
    $('save-design').addEventListener('click', saveDesign);
    $('save-frd').addEventListener('click', () => saveExchange('frd'));
    $('save-zma').addEventListener('click', () => saveExchange('zma'));
    for (const id of ['range-from', 'range-to', 'range-per-octave'])
      $(id).addEventListener('change', () => {
        for (const d of page.designs) computeDesign(d);
        refresh(performance.now());
      });
    for (const d of JSON.parse($('lfsim-designs').textContent)) addDesign(d.name, d.text);
    page.stats.loadMs = performance.now();
    page.ready = true;
    if (!page.designs.length) say('ready: open a design file');
  }

  createLfsim().then(start, (e) => say(`lfsim could not start: ${e}`, true));
})();
