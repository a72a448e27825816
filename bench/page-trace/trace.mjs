// Idle cost of the built page's dashboard in Chromium: serves a built page
// folder, opens the dashboard at each window size, waits for the entries to
// end, records a devtools timeline trace and prints what the renderer's main
// thread did per second, with the animations that ran meanwhile and the
// properties they move. Run through bench/page-trace/run.sh.
//
//   node trace.mjs --dist DIR [--seconds 10] [--sizes 1440x900,1100x680] [--reduced]
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadavg } from 'node:os';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
// playwright-core is one of the page's own development packages.
const { chromium } = createRequire(join(here, '../../web/package.json'))('playwright-core');

const { values: opts } = parseArgs({
  options: {
    dist: { type: 'string', default: join(here, '../../web/dist') },
    seconds: { type: 'string', default: '10' },
    sizes: { type: 'string', default: '1440x900,1100x680' },
    reduced: { type: 'boolean', default: false },
    chromium: { type: 'string', default: process.env.CHROMIUM ?? '/usr/bin/chromium' },
  },
});
const dist = resolve(opts.dist);
const seconds = Number(opts.seconds);
const sizes = opts.sizes.split(',').map((s) => {
  const [width, height] = s.split('x').map(Number);
  if (!(width > 0 && height > 0)) throw new Error(`bad size ${s} (want WIDTHxHEIGHT)`);
  return { width, height };
});
if (!existsSync(join(dist, 'index.html'))) throw new Error(`no built page in ${dist}`);
if (!(seconds > 0)) throw new Error('--seconds must be a positive number');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html');
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

/** Total length of the union of [start, end) intervals (microseconds). */
function unionLength(intervals) {
  intervals.sort((a, b) => a[0] - b[0]);
  let total = 0;
  let [s, e] = [-Infinity, -Infinity];
  for (const [a, b] of intervals) {
    if (a > e) {
      if (e > s) total += e - s;
      [s, e] = [a, b];
    } else if (b > e) e = b;
  }
  if (e > s) total += e - s;
  return total;
}

function summarize(events, secs) {
  const names = new Map();
  for (const ev of events) {
    if (ev.ph === 'M' && ev.name === 'thread_name') names.set(`${ev.pid}:${ev.tid}`, ev.args?.name);
  }
  // The page's renderer main thread: the busiest CrRendererMain.
  const counts = new Map();
  for (const ev of events) {
    const key = `${ev.pid}:${ev.tid}`;
    if (names.get(key) === 'CrRendererMain') counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const main = [...counts].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (main === undefined) throw new Error('the trace has no renderer main thread');
  const on = events.filter((ev) => `${ev.pid}:${ev.tid}` === main);
  const count = (name) => on.filter((ev) => ev.name === name && (ev.ph === 'X' || ev.ph === 'B')).length;
  const busy = (list) =>
    unionLength(
      list
        .filter((ev) => ev.ph === 'X' && /(^|::)RunTask$/.test(ev.name) && ev.dur !== undefined)
        .map((ev) => [ev.ts, ev.ts + ev.dur]),
    ) /
    1000 /
    secs;
  // Drawing the frames (in software here) is the display compositor's
  // work; when it is busy all the time, frames are few and so are paints.
  // The thread's own CPU time in its tasks (outermost ones only): unlike the
  // wall-clock figure it does not grow when other work shares the cores, or
  // while the main thread waits for a saturated software compositor.
  const cpu = (list) => {
    let until = -Infinity;
    let total = 0;
    for (const ev of list
      .filter((e) => e.ph === 'X' && /(^|::)RunTask$/.test(e.name) && e.dur !== undefined)
      .sort((a, b) => a.ts - b.ts)) {
      if (ev.ts < until) continue;
      until = ev.ts + ev.dur;
      total += ev.tdur ?? 0;
    }
    return total / 1000 / secs;
  };
  const viz = events.filter((ev) => names.get(`${ev.pid}:${ev.tid}`) === 'VizCompositorThread');
  // Where the busy time goes: each kind of work, counted at its outermost
  // occurrence inside a task so nested calls of one kind are not summed twice.
  const kinds = new Map();
  const spans = on
    .filter((ev) => ev.ph === 'X' && ev.dur !== undefined && !/(^|::)RunTask$/.test(ev.name))
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const openUntil = new Map();
  for (const ev of spans) {
    if ((openUntil.get(ev.name) ?? -Infinity) > ev.ts) continue;
    openUntil.set(ev.name, ev.ts + ev.dur);
    kinds.set(ev.name, (kinds.get(ev.name) ?? 0) + ev.dur / 1000 / secs);
  }
  return {
    kinds: [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 12),
    paints: count('Paint') / secs,
    layouts: count('Layout') / secs,
    styles: count('UpdateLayoutTree') / secs,
    busyMs: busy(on),
    cpuMs: cpu(on),
    vizMs: busy(viz),
  };
}

// Runs in the page: every running animation with what it moves.
function runningAnimations() {
  const where = (el, pseudo) => {
    if (!el) return '?';
    const cls = typeof el.className === 'string' && el.className ? '.' + el.className.trim().split(/\s+/).join('.') : '';
    const parent = el.parentElement;
    const up =
      parent && typeof parent.className === 'string' && parent.className
        ? '.' + parent.className.trim().split(/\s+/)[0] + ' > '
        : '';
    return `${up}${el.localName}${cls}${pseudo ?? ''}`;
  };
  return document.getAnimations().map((a) => {
    const effect = a.effect;
    const props = new Set();
    for (const k of effect.getKeyframes()) {
      for (const p of Object.keys(k)) {
        if (!['offset', 'computedOffset', 'easing', 'composite'].includes(p)) props.add(p);
      }
    }
    return {
      target: where(effect.target, effect.pseudoElement),
      name: a.animationName ?? (a.transitionProperty ? `transition ${a.transitionProperty}` : '(script)'),
      props: [...props].join(', '),
      endless: effect.getComputedTiming().iterations === Infinity,
      state: a.playState,
    };
  });
}

// Runs in the page before the trace: notes each transition and animation
// that starts while it runs.
function watchStarts() {
  window.__started = new Map();
  const note = (ev) => {
    const el = ev.target;
    const cls = typeof el.className === 'string' ? el.className.trim().split(/\s+/)[0] : '';
    const parent = el.parentElement && typeof el.parentElement.className === 'string' ? el.parentElement.className.trim().split(/\s+/)[0] : '';
    const key = `${parent ? '.' + parent + ' > ' : ''}${el.localName}${cls ? '.' + cls : ''}${ev.pseudoElement ?? ''}  ${
      ev.type === 'transitionrun' ? 'transition ' + ev.propertyName : ev.animationName
    }`;
    window.__started.set(key, (window.__started.get(key) ?? 0) + 1);
  };
  document.addEventListener('transitionrun', note, true);
  document.addEventListener('animationstart', note, true);
}

const server = await serve(dist);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: opts.chromium,
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});
const fmt = (n) => n.toFixed(1).padStart(7);
try {
  console.log(`page: ${dist}${opts.reduced ? ' (reduced motion)' : ''}; ${seconds} s trace per size`);
  for (const size of sizes) {
    const context = await browser.newContext({
      viewport: size,
      reducedMotion: opts.reduced ? 'reduce' : 'no-preference',
    });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('.shell', { timeout: 60_000 });
    // Idle means after the entries: every finite animation has ended.
    await page.evaluate(() =>
      Promise.allSettled(
        document
          .getAnimations()
          .filter((a) => a.effect.getComputedTiming().iterations !== Infinity)
          .map((a) => a.finished),
      ),
    );
    await page.evaluate(watchStarts);
    await browser.startTracing(page, {
      categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel'],
    });
    const t0 = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const running = await page.evaluate(runningAnimations);
    const started = await page.evaluate(() => [...window.__started]);
    const trace = JSON.parse((await browser.stopTracing()).toString('utf8'));
    const secs = (Date.now() - t0) / 1000;
    const s = summarize(trace.traceEvents ?? trace, secs);
    console.log(`\n${size.width}x${size.height}`);
    console.log(`  paints/s          ${fmt(s.paints)}`);
    console.log(`  layouts/s         ${fmt(s.layouts)}`);
    console.log(`  style recalcs/s   ${fmt(s.styles)}`);
    console.log(`  main busy ms/s    ${fmt(s.busyMs)}`);
    console.log(`  main CPU ms/s     ${fmt(s.cpuMs)}   (the thread's own CPU time in those tasks)`);
    console.log(`  compositor ms/s   ${fmt(s.vizMs)}   (frames starve when near 1000; load ${loadavg()[0].toFixed(1)})`);
    console.log('  main thread by kind of work, ms/s (kinds nest, so they overlap):');
    for (const [name, ms] of s.kinds) console.log(`    ${name.padEnd(44)} ${fmt(ms)}`);
    console.log('  running animations (target, name, properties):');
    for (const a of running.filter((r) => r.state === 'running')) {
      console.log(`    ${a.target.padEnd(44)} ${a.name.padEnd(24)} ${a.props}${a.endless ? '' : '  (finite)'}`);
    }
    console.log('  started during the trace (count):');
    for (const [key, n] of started.sort()) console.log(`    ${key}  ×${n}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
