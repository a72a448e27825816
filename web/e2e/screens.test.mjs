// Look-and-layout checks of the built page in preview mode (sample data),
// driven through Debian's Chromium. Run by tests/suites/page-e2e.sh, which
// serves web/dist and passes its address in E2E_URL. Screenshots land in
// web/test-results/screens/ for a person to look at.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const BASE_URL = process.env.E2E_URL ?? 'http://localhost:4173/';
const SHOTS = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results', 'screens');
const WIDTHS = [1920, 1500, 1300, 1180];
const HEIGHT = 1000;

// What the compositor animates without the main thread's help, and the
// members every keyframe carries besides its properties.
const COMPOSITED = new Set(['transform', 'translate', 'rotate', 'scale', 'opacity']);
const KEYFRAME_KEYS = new Set(['offset', 'computedOffset', 'easing', 'composite']);

mkdirSync(SHOTS, { recursive: true });

let browser;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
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
});

after(async () => {
  await browser?.close();
});

async function newPage({ reduced = false, width = 1920, height = HEIGHT, initScript } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    reducedMotion: reduced ? 'reduce' : 'no-preference',
  });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: new URL(BASE_URL).origin,
  });
  const page = await context.newPage();
  if (initScript) await page.addInitScript(initScript);
  return page;
}

// Loading alone takes five seconds; a machine busy with other builds can
// stretch that many times over.
const PAGE_LOAD = { timeout: 120_000 };

async function openDashboard(opts = {}) {
  const page = await newPage(opts);
  await page.goto(BASE_URL, PAGE_LOAD);
  await page.waitForSelector('.shell', PAGE_LOAD);
  return page;
}

/** Waits until every entry animation has had time to end. */
const settle = (page, ms = 2200) => page.waitForTimeout(ms);

/** Grows the viewport so the whole scroll area shows in one picture. */
async function fullShot(page, file) {
  const { width, height } = page.viewportSize();
  const needed = await page.evaluate(() => {
    const s = document.querySelector('.scroll');
    return s.scrollHeight + s.getBoundingClientRect().top + 2;
  });
  await page.setViewportSize({ width, height: Math.ceil(needed) });
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(SHOTS, file), timeout: SHOT_TIMEOUT });
  await page.setViewportSize({ width, height });
}

// A frame of the whole dashboard, drawn in software, can take many seconds
// on a busy machine.
const SHOT_TIMEOUT = 120_000;
const shot = (page, file) => page.screenshot({ path: join(SHOTS, file), timeout: SHOT_TIMEOUT });

async function closeModal(page) {
  await page.click('.m-x');
  await page.waitForSelector('.mbg', { state: 'detached' });
}

for (const reduced of [false, true]) {
  const tag = reduced ? '-reduced' : '';
  describe(`screenshots${reduced ? ' with reduced motion' : ''}`, () => {
    test('loading screen', async () => {
      const page = await newPage({ reduced });
      await page.goto(BASE_URL);
      await page.waitForSelector('.load');
      await page.waitForTimeout(2000);
      await shot(page, `loading${tag}.png`);
      await page.setViewportSize({ width: 1180, height: 760 });
      await page.waitForTimeout(100);
      await shot(page, `loading-1180${tag}.png`);
      await page.context().close();
    });

    test('dashboard at every breakpoint, modals and toast', async () => {
      const page = await openDashboard({ reduced });
      await settle(page, reduced ? 300 : 2500);
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: HEIGHT });
        await page.waitForTimeout(150);
        await shot(page, `dashboard-${width}${tag}.png`);
        await fullShot(page, `dashboard-${width}-full${tag}.png`);
      }
      await page.setViewportSize({ width: 1500, height: 900 });

      await page.click('.hero .btn-red');
      await page.waitForSelector('.m-confirm');
      await settle(page, reduced ? 100 : 900);
      await shot(page, `modal-confirm${tag}.png`);
      await closeModal(page);

      for (const kind of ['wa', 'dc']) {
        await page.click(`.side .soc-${kind}`);
        await page.waitForSelector(`.m-${kind}`);
        await settle(page, reduced ? 100 : 600);
        await shot(page, `modal-send-${kind}${tag}.png`);
        if (kind === 'dc') {
          await page.click('.m-send .m-acts .btn-ghost');
          await page.waitForSelector('.toast.on');
          await page.waitForTimeout(reduced ? 50 : 450);
          await shot(page, `toast-over-modal${tag}.png`);
        }
        await closeModal(page);
      }

      await page.click('.send .btn-ghost');
      await page.waitForSelector('.toast.on');
      await page.waitForTimeout(reduced ? 50 : 450);
      await shot(page, `toast${tag}.png`);
      await page.context().close();
    });
  });
}

describe('layout rules', () => {
  let page;
  before(async () => {
    page = await openDashboard({ reduced: true });
  });
  after(async () => {
    await page.context().close();
  });

  const shown = (sel) =>
    page.evaluate((s) => {
      const el = document.querySelector(s);
      if (!el) return false;
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    }, sel);

  const hardwareColumns = () =>
    page.evaluate(
      () => getComputedStyle(document.querySelector('.hw')).gridTemplateColumns.split(' ').length,
    );

  test('radar and host block are hidden at 1180 px and below', async () => {
    await page.setViewportSize({ width: 1181, height: HEIGHT });
    assert.equal(await shown('.hero-radar'), true);
    assert.equal(await shown('.host'), true);
    for (const width of [1180, 1100]) {
      await page.setViewportSize({ width, height: HEIGHT });
      assert.equal(await shown('.hero-radar'), false, `radar at ${width}`);
      assert.equal(await shown('.host'), false, `host at ${width}`);
    }
  });

  test('hardware grid has 4 columns above 1500 px and 3 at 1500 px and below', async () => {
    await page.setViewportSize({ width: 1501, height: HEIGHT });
    assert.equal(await hardwareColumns(), 4);
    await page.setViewportSize({ width: 1500, height: HEIGHT });
    assert.equal(await hardwareColumns(), 3);
    await page.setViewportSize({ width: 1920, height: HEIGHT });
    assert.equal(await hardwareColumns(), 4);
  });

  test('a long hardware value breaks inside the word and leaves the card width alone', async () => {
    await page.setViewportSize({ width: 1500, height: HEIGHT });
    const r = await page.evaluate(() => {
      const v = document.querySelector('.card-v');
      const card = v.closest('.card');
      const before = card.getBoundingClientRect().width;
      const saved = v.textContent;
      v.textContent = 'ASUSTeK-COMPUTER-INC.-ROG-STRIX'.replace(/-/g, '') + 'X'.repeat(120);
      const out = {
        before,
        after: card.getBoundingClientRect().width,
        lines: Math.round(v.getBoundingClientRect().height / parseFloat(getComputedStyle(v).lineHeight)),
        overflow: v.scrollWidth - v.clientWidth,
      };
      v.textContent = saved;
      return out;
    });
    assert.equal(r.after, r.before);
    assert.ok(r.lines > 1, 'the value wraps onto several lines');
    assert.ok(r.overflow <= 0, 'nothing sticks out of the value box');
  });

  for (const [what, sel] of [
    ['disk name', '.dk-t'],
    ['live card sub-line', '.lc-s'],
  ]) {
    test(`a long ${what} ends in an ellipsis`, async () => {
      await page.setViewportSize({ width: 1300, height: HEIGHT });
      const r = await page.evaluate((s) => {
        const el = document.querySelector(s);
        const box = el.parentElement.getBoundingClientRect().width;
        const saved = el.textContent;
        el.textContent = 'Samsung SSD 990 PRO with Heatsink 2TB NVMe M.2 '.repeat(6);
        const cs = getComputedStyle(el);
        const out = {
          textOverflow: cs.textOverflow,
          whiteSpace: cs.whiteSpace,
          clipped: el.scrollWidth > el.clientWidth,
          height: el.getBoundingClientRect().height,
          lineHeight: parseFloat(cs.lineHeight) || parseFloat(cs.fontSize) * 1.4,
          grew: el.parentElement.getBoundingClientRect().width - box,
        };
        el.textContent = saved;
        return out;
      }, sel);
      assert.equal(r.textOverflow, 'ellipsis');
      assert.equal(r.whiteSpace, 'nowrap');
      assert.ok(r.clipped, 'text is cut, not wrapped');
      assert.ok(r.height < r.lineHeight * 1.6, 'stays on one line');
      assert.equal(r.grew, 0);
    });
  }

  test('a hidden toast does not take the click meant for what lies under it', async () => {
    await page.setViewportSize({ width: 1500, height: HEIGHT });
    const r = await page.evaluate(() => {
      const t = document.querySelector('.toast');
      const b = t.getBoundingClientRect();
      const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
      return { on: t.classList.contains('on'), inToast: !!hit && t.contains(hit), hit: hit?.className };
    });
    assert.equal(r.on, false);
    assert.equal(r.inToast, false, `click landed on ${r.hit}`);
  });

  test('only the analysis message can be selected', async () => {
    await page.setViewportSize({ width: 1500, height: HEIGHT });
    const dragAcross = async (sel) => {
      const b = await page.locator(sel).first().boundingBox();
      await page.evaluate(() => getSelection().removeAllRanges());
      // The message is taller than its scrolling chat box: stay near the top.
      const y = b.y + Math.min(b.height / 2, 10);
      await page.mouse.move(b.x + 3, y);
      await page.mouse.down();
      await page.mouse.move(b.x + b.width - 3, y + 20, { steps: 6 });
      await page.mouse.up();
      return page.evaluate(() => getSelection().toString());
    };
    for (const sel of ['.hero-txt h1', '.hero-txt p', '.card-v', '.plan-h b', '.foot']) {
      assert.equal(await dragAcross(sel), '', `${sel} is not selectable`);
    }
    await page.click('.side .soc-wa');
    await page.waitForSelector('.msg');
    assert.equal(await dragAcross('.m-send h2'), '', 'modal title is not selectable');
    assert.notEqual(await dragAcross('.msg'), '', 'message text is selectable');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.msg')).cursor), 'text');
    await closeModal(page);
  });
});

describe('reduced motion', () => {
  test('entries are visible and bars full as soon as the dashboard appears', async () => {
    const page = await newPage({ reduced: true });
    await page.goto(BASE_URL);
    await page.waitForSelector('.shell', { timeout: 90_000 });
    // Every animation is cut to 0.01 ms, starts at once and runs once; the
    // page is checked after they have all ended (a frame or two on a quiet
    // machine), which would take over a second with the normal timings.
    const timing = await page.evaluate(() => {
      const entries = [...document.querySelectorAll('.rise, .plan, .gm, .dg-bar > *, .dk-bar > *')];
      const slow = entries.filter((el) => {
        const cs = getComputedStyle(el);
        return parseFloat(cs.animationDuration) > 0.001 || parseFloat(cs.animationDelay) !== 0;
      }).length;
      const endless = document.getAnimations().filter((a) => a.effect.getTiming().iterations !== 1).length;
      return { slow, endless };
    });
    assert.equal(timing.slow, 0, 'no entry keeps its normal duration or delay');
    assert.equal(timing.endless, 0, 'nothing loops');
    // A live figure's glide that a newer figure replaces ends by being
    // cancelled, which rejects its `finished`.
    await page.evaluate(() => Promise.allSettled(document.getAnimations().map((a) => a.finished)));
    const r = await page.evaluate(() => {
      const faded = [...document.querySelectorAll('.shell, .rise, .plan, .gm')].filter(
        (el) => getComputedStyle(el).opacity !== '1',
      ).length;
      const scaleX = (el) => new DOMMatrixReadOnly(getComputedStyle(el).transform === 'none' ? undefined : getComputedStyle(el).transform).a;
      const bars = [...document.querySelectorAll('.dg-bar > *, .dk-bar > *')];
      const partial = bars.filter((el) => Math.abs(scaleX(el) - 1) > 1e-6).length;
      const poly = document.querySelector('.rd-poly');
      return {
        faded,
        bars: bars.length,
        partial,
        radar: poly ? scaleX(poly) : 1,
        entries: document.querySelectorAll('.rise, .plan, .gm').length,
      };
    });
    assert.ok(r.entries > 10, 'the dashboard has its entries');
    assert.equal(r.faded, 0, 'no entry is still fading in');
    assert.ok(r.bars > 0);
    assert.equal(r.partial, 0, 'every bar is full');
    assert.equal(r.radar, 1);
    await page.context().close();
  });
});

describe('"Ver otimizações"', () => {
  for (const reduced of [false, true]) {
    test(`${reduced ? 'with reduced motion jumps' : 'glides'} to the plans`, async () => {
      const page = await openDashboard({ reduced });
      await entriesEnded(page);
      const r = await page.evaluate(async () => {
        const scroll = document.querySelector('.scroll');
        const button = [...document.querySelectorAll('.hero button')].find((b) =>
          b.textContent.includes('Ver otimizações'),
        );
        scroll.scrollTop = 0;
        button.click();
        // A jump has happened by the time the click returns; a glide has
        // not started yet.
        const atOnce = scroll.scrollTop;
        // Then wait for the scroll to come to rest: the same place over ten
        // frames in a row.
        let last = -1;
        for (let still = 0, frames = 0; still < 10 && frames < 1200; frames++) {
          await new Promise(requestAnimationFrame);
          still = scroll.scrollTop === last ? still + 1 : 0;
          last = scroll.scrollTop;
        }
        const heading = document.getElementById('planos');
        return {
          atOnce,
          rest: scroll.scrollTop,
          max: scroll.scrollHeight - scroll.clientHeight,
          gap: heading.getBoundingClientRect().top - scroll.getBoundingClientRect().top,
        };
      });
      assert.ok(r.rest > 0, 'the view moved');
      // The heading reaches the top of the scroll area, or the area its end.
      assert.ok(Math.abs(r.gap) < 1 || Math.abs(r.rest - r.max) < 1, `the plans are in view (${JSON.stringify(r)})`);
      if (reduced) assert.equal(r.atOnce, r.rest, 'the view jumped without gliding');
      else assert.equal(r.atOnce, 0, 'the view glides');
      await page.context().close();
    });
  }
});

describe('game badges', () => {
  // A stand-in host that finds 30 games; every other command fails, which the
  // page answers with its neutral fallbacks.
  const manyGames = () => {
    const games = Array.from({ length: 30 }, (_, i) => ({
      nome: `Jogo de teste ${i + 1}`,
      plataforma: ['Steam', 'Epic', 'Riot', 'Emulador'][i % 4],
    }));
    window.__KOVATUNE__ = {
      invoke: async (cmd) => {
        if (cmd === 'games_list') return games;
        throw new Error('indisponível');
      },
      window: {
        minimize: async () => {},
        toggleMaximize: async () => {},
        close: async () => {},
        startDragging: async () => {},
        isMaximized: async () => true,
      },
      onResized: () => () => {},
    };
  };

  test('from the 21st badge on all share one delay', async () => {
    const page = await openDashboard({ initScript: manyGames });
    const delays = await page.evaluate(() =>
      [...document.querySelectorAll('.games .gm')].map((el) => getComputedStyle(el).animationDelay),
    );
    assert.equal(delays.length, 30);
    const ms = delays.map((d) => parseFloat(d) * (d.endsWith('ms') ? 1 : 1000));
    for (let i = 1; i < 20; i++) assert.ok(ms[i] > ms[i - 1], `badge ${i + 1} pops after badge ${i}`);
    assert.ok(ms[0] >= 200, 'the first badge waits its 0.2 s');
    assert.deepEqual(new Set(ms.slice(20)).size, 1, 'badges 21 to 30 pop together');
    assert.ok(ms[20] >= ms[19]);
    await settle(page, 2500);
    await page.locator('.games').scrollIntoViewIfNeeded();
    await shot(page, 'games-30.png');
    await page.context().close();
  });
});

// A stand-in host that never answers: the page stays on its loading screen.
const silentHost = () => {
  window.__KOVATUNE__ = {
    invoke: () => new Promise(() => {}),
    window: {
      minimize: async () => {},
      toggleMaximize: async () => {},
      close: async () => {},
      startDragging: async () => {},
      isMaximized: async () => true,
    },
    onResized: () => () => {},
  };
};

/** Resolves once every finite animation on the page has ended. */
const entriesEnded = (page) =>
  page.evaluate(() =>
    Promise.allSettled(
      document
        .getAnimations()
        .filter((a) => a.effect.getComputedTiming().iterations !== Infinity)
        .map((a) => a.finished),
    ),
  );

describe('motion', () => {
  test('after the entries end, hovering each card kind lifts it by its own height', async () => {
    const page = await openDashboard();
    await entriesEnded(page);
    // Where the element sits in its row, once its transitions have ended:
    // scrolling, slow frames and live figures changing the height of what
    // lies above do not change it.
    const placeOf = (loc) =>
      loc.evaluate(async (el) => {
        getComputedStyle(el).translate;
        await Promise.allSettled(el.getAnimations().map((a) => a.finished));
        return el.getBoundingClientRect().top - el.parentElement.getBoundingClientRect().top;
      });
    const away = () => page.mouse.move(43, HEIGHT - 5); // the side bar's empty foot
    for (const [sel, lift, entry] of [
      ['.hw .card', 3, 'rise'],
      ['.lc', 3, 'rise'],
      ['.games .gm', 2, 'pop'],
      ['.plan', 5, 'rise'],
    ]) {
      const el = page.locator(sel).nth(1);
      await away();
      const rest = await placeOf(el);
      const style = await el.evaluate((e) => {
        const cs = getComputedStyle(e);
        return { name: cs.animationName, fill: cs.animationFillMode };
      });
      assert.deepEqual(style, { name: entry, fill: 'both' }, `${sel} keeps its entry and its fill`);
      await el.hover();
      const lifted = await placeOf(el);
      assert.ok(Math.abs(rest - lifted - lift) < 0.05, `${sel} rose ${rest - lifted}px, not ${lift}px`);
      await away();
      assert.ok(Math.abs((await placeOf(el)) - rest) < 0.05, `${sel} settles back`);
    }
    await page.context().close();
  });

  // [element, pseudo-element, name, duration, timing function, direction]
  const endless = {
    loading: [
      ['.sc-ring.r1', '', 'spin', '1.4s', 'linear'],
      ['.sc-ring.r2', '', 'spin', '9s', 'linear', 'reverse'],
      ['.sc-ring.r3', '', 'spin', '2.2s', 'linear'],
      ['.on > .ls-i', '', 'spin', '0.8s', 'linear'],
      ['.load-grid', '::before', 'gridmove', '14s', 'linear'],
      ['.load-scan', '', 'scanline', '3.6s', 'ease-in-out'],
      ['.sc-core', '::before', 'breathe', '2.4s', 'ease-in-out'],
      ['.sc-core', '::after', 'breathe', '2.4s', 'ease-in-out'],
      ['.dots', '::after', 'dots', '1.2s', 'steps(4)'],
    ],
    dashboard: [
      ['.hello .pulse-dot', '::before', 'pulse', '1.8s', 'ease-out'],
      ['.side .pulse-dot', '::before', 'pulse', '1.8s', 'ease-out'],
      ['.host .pulse-dot', '::before', 'pulse', '1.8s', 'ease-out'],
      ['.soc-dot', '::before', 'pulse', '1.8s', 'ease-out'],
      ['.main', '::before', 'bgdrift', '18s', 'ease-in-out', 'alternate'],
      ['.hero', '::after', 'sheen', '7s', 'ease-in-out'],
      ['.ring', '::before', 'breathe2', '3s', 'ease-in-out'],
      ['.ring-spin', '', 'spin', '40s', 'linear'],
      ['.hero-txt h1 em', '::after', 'flow', '5s', 'linear'],
      ['.live-tag', '::before', 'blink', '1.2s', 'ease-in-out'],
      ['.plan.best > .plan-edge', '::before', 'ang', '4s', 'linear'],
    ],
  };

  for (const [screen, table] of Object.entries(endless)) {
    test(`endless animations of the ${screen} screen run with their own timing functions`, async () => {
      const page =
        screen === 'loading' ? await newPage({ initScript: silentHost }) : await openDashboard();
      if (screen === 'loading') {
        await page.goto(BASE_URL);
        await page.waitForSelector('.on > .ls-i');
      }
      const found = await page.evaluate((rows) => {
        return rows.map(([sel, pseudo]) => {
          const el = document.querySelector(sel);
          if (!el) return null;
          const cs = getComputedStyle(el, pseudo || null);
          // A keyframe may carry its own timing function, which then wins
          // over the animation's for the stretch that follows it.
          const anim = el
            .getAnimations({ subtree: true })
            .find((a) => a.animationName === cs.animationName && (a.effect.pseudoElement ?? '') === pseudo);
          return [
            cs.animationName,
            cs.animationDuration,
            cs.animationTimingFunction,
            cs.animationIterationCount,
            cs.animationDirection,
            anim ? [...new Set(anim.effect.getKeyframes().slice(0, -1).map((k) => k.easing))] : null,
          ];
        });
      }, table);
      table.forEach(([sel, pseudo, name, duration, timing, direction = 'normal'], i) => {
        const where = sel + pseudo;
        assert.ok(found[i], `${where} is on the page`);
        assert.deepEqual(found[i].slice(0, 5), [name, duration, timing, 'infinite', direction], where);
        assert.deepEqual(found[i][5], [timing], `${where}: no keyframe changes the timing`);
      });

      // Anything else repaints every frame for as long as the screen is on
      // show; the renderer's compositor moves these without it.
      const moved = await page.evaluate(() =>
        document
          .getAnimations()
          .filter((a) => a.effect.getComputedTiming().iterations === Infinity)
          .map((a) => {
            const { target, pseudoElement } = a.effect;
            const props = a.effect.getKeyframes().flatMap((k) => Object.keys(k));
            // An SVG shape's transform is animated on the main thread
            // whatever the property; only HTML boxes go to the compositor.
            const box = target instanceof SVGElement ? ' (an SVG shape)' : '';
            return [`${target.className?.baseVal ?? target.className}${pseudoElement ?? ''} ${a.animationName}${box}`, [...new Set(props)]];
          }),
      );
      assert.ok(moved.length >= table.length, 'the endless animations are running');
      for (const [what, props] of moved) {
        const others = props.filter((p) => !COMPOSITED.has(p) && !KEYFRAME_KEYS.has(p));
        assert.deepEqual(others, [], `${what} moves only transform and opacity`);
        // Keyframes that list nothing move a custom property.
        assert.ok(props.some((p) => COMPOSITED.has(p)), `${what} moves transform or opacity`);
        assert.ok(!what.endsWith('(an SVG shape)'), `${what} runs on an HTML box`);
      }
      await page.context().close();
    });
  }

  test('each live figure glides by transform, whatever its new value', async () => {
    const page = await openDashboard();
    // Every transition of a live figure that starts while they change twice.
    // The score ring's first sweep, which starts a moment after the dashboard
    // shows and may still be starting here, is no live figure.
    const seen = await page.evaluate(
      () =>
        new Promise((done, fail) => {
          const props = new Set();
          const glided = new Set();
          const timer = setTimeout(() => fail(new Error(`only ${[...glided]} glided in 20 s`)), 20_000);
          document.addEventListener('transitionrun', (ev) => {
            if (ev.target.closest('.top, .lives, .hw, .strip')) props.add(ev.propertyName);
            const which = ev.target.matches('.spark-dot') ? 'dot' : ev.target.matches('.pbar > *') ? 'bar' : '';
            if (which) glided.add(which);
            if (glided.size === 2) {
              clearTimeout(timer);
              done([...props]);
            }
          });
        }),
    );
    assert.deepEqual(
      seen.filter((p) => !COMPOSITED.has(p)),
      [],
      'no live figure transitions a property that repaints',
    );
    await page.context().close();
  });

  test('the live sparkline dot and the title-bar pill bars glide to their new values', async () => {
    const page = await openDashboard();
    const r = await page.evaluate(() =>
      ['.spark-dot', '.pbar > *'].map((sel) => {
        const cs = getComputedStyle(document.querySelector(sel));
        return [cs.transitionProperty, cs.transitionDuration];
      }),
    );
    assert.deepEqual(r, [
      ['transform', '0.9s'],
      ['transform', '0.6s'],
    ]);
    await page.context().close();
  });

  test('where the web view paints in software, the loading screen rings still turn smoothly forwards', async () => {
    const context = await browser.newContext({
      viewport: { width: 1500, height: 900 },
      // What the Linux host's web view reports; with the host's bridge present
      // the page takes its software-painting path.
      userAgent:
        'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15',
    });
    const page = await context.newPage();
    await page.addInitScript(silentHost);
    await page.goto(BASE_URL);
    await page.waitForSelector('.load .sc-ring.r1');
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains('soft-paint')),
      true,
      'the page took its software-painting path',
    );
    // A decoration outside the loading screen shows that the motion clock runs.
    await page.evaluate(() => {
      const dot = document.createElement('span');
      dot.className = 'pulse-dot probe';
      document.body.append(dot);
    });
    // With no live answers (this host never answers) the clock still ticks,
    // about every second and a quarter.
    await page.waitForFunction(
      () => document.querySelector('.probe').getAnimations({ subtree: true })[0].playState === 'paused',
      null,
      { timeout: 30_000 },
    );

    // The page's animation timeline runs at a tenth of its speed, so that a
    // busy machine's slow frames still see less than half a turn between
    // samples; the clock's ticks stay a wall-clock second apart.
    const RATE = 0.1;
    const cdp = await context.newCDPSession(page);
    await cdp.send('Animation.enable');
    await cdp.send('Animation.setPlaybackRate', { playbackRate: RATE });
    const samples = await page.evaluate(async () => {
      const angle = (el) => {
        const m = new DOMMatrixReadOnly(getComputedStyle(el).transform);
        return (Math.atan2(m.b, m.a) * 180) / Math.PI;
      };
      const rings = [...document.querySelectorAll('.load .sc-ring')];
      const out = [];
      for (let i = 0; i < 31; i++) {
        // Read in a fresh frame, about a tenth of a second after the last.
        await new Promise((r) => setTimeout(r, 100));
        const at = await new Promise(requestAnimationFrame);
        out.push({ at, angles: rings.map(angle) });
      }
      return out;
    });
    // [ring, turns per second in its own direction]
    const rings = [
      ['r1', 1 / 1.4],
      ['r2', -1 / 9],
      ['r3', 1 / 2.2],
    ];
    rings.forEach(([name, speed], k) => {
      let checked = 0;
      for (let i = 1; i < samples.length; i++) {
        const dt = ((samples[i].at - samples[i - 1].at) / 1000) * RATE;
        // A stall of the whole machine longer than half a turn says nothing
        // about the direction.
        if (dt * Math.abs(speed) >= 0.45) continue;
        checked++;
        let step = samples[i].angles[k] - samples[i - 1].angles[k];
        step = ((((step + 180) % 360) + 360) % 360) - 180;
        assert.ok(step * Math.sign(speed) > 0, `ring ${name} moved ${step}° in ${dt}s at sample ${i}`);
      }
      assert.ok(checked >= 20, `ring ${name}: ${checked} usable samples`);
    });
    await context.close();
  });
});

// The smallest window the app allows.
const SMALL = { width: 1100, height: 680 };

/** Whether the two boxes share any area. */
const overlap = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Text colours that the style sheet takes as given (tokens and fixed colours),
// with the least contrast they reach on their own backgrounds; nothing else
// may fall short of the contrast a reader needs.
const FIXED_TEXT_COLOURS = new Map([
  // The red accent `--red`, which is also the third plan's main colour: its
  // percentage in the dialogs' plan picker, on #15151a (3.95:1).
  ['#e12a2a', '--red'],
]);

/**
 * Runs axe on the page (or on one element) and returns the critical and
 * serious findings, after setting apart contrast shortfalls of fixed colours.
 */
async function accessibilityFindings(page, within) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async (sel) => {
    const result = await window.axe.run(sel ? document.querySelector(sel) : document, {
      resultTypes: ['violations'],
    });
    return result.violations
      .filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .flatMap((v) =>
        v.nodes.map((n) => ({
          rule: v.id,
          target: n.target.join(' '),
          contrast: v.id === 'color-contrast' ? n.any[0]?.data : undefined,
          summary: n.failureSummary,
        })),
      );
  }, within);
  const fixed = [];
  const other = [];
  for (const f of found) {
    const c = f.contrast;
    if (c && FIXED_TEXT_COLOURS.has(c.fgColor)) {
      fixed.push(`${c.fgColor} on ${c.bgColor}: ${c.contrastRatio} (${f.target})`);
    }
    else other.push(f);
  }
  return { fixed, other };
}

// One dashboard in the smallest window serves both groups below.
let small;
describe('in the smallest window', () => {
  before(async () => {
    small = await openDashboard({ reduced: true, ...SMALL });
    await entriesEnded(small);
  });
  after(async () => {
    await small?.context().close();
  });

  describe('layout at every width and at the smallest window', () => {
    let page;
    before(() => {
      page = small;
    });

    test('the hardware grid leaves no empty cell from 1100 to 2560 px', async () => {
      // Both sides of every breakpoint, and the usual screen widths.
      const widths = [1100, 1180, 1181, 1280, 1300, 1301, 1366, 1440, 1500, 1501, 1600, 1920, 2560];
      for (const width of widths) {
        await page.setViewportSize({ width, height: SMALL.height });
        const rows = await page.evaluate(() => {
          const grid = document.querySelector('.hw');
          const gap = parseFloat(getComputedStyle(grid).columnGap);
          const byRow = new Map();
          for (const card of grid.children) {
            const r = card.getBoundingClientRect();
            const row = byRow.get(Math.round(r.top)) ?? [];
            row.push(r.width);
            byRow.set(Math.round(r.top), row);
          }
          // What each row leaves empty at its right end.
          return [...byRow.values()].map(
            (w) => grid.clientWidth - w.reduce((a, b) => a + b, 0) - gap * (w.length - 1),
          );
        });
        rows.forEach((free, i) => assert.ok(Math.abs(free) < 1.5, `${width} px: row ${i + 1} leaves ${free} px empty`));
      }
    });

    test('the confirm dialog shows its send buttons without scrolling', async () => {
      await page.setViewportSize(SMALL);
      await page.click('.send .btn-gold');
      await page.waitForSelector('.m-confirm');
      const r = await page.evaluate(() => {
        const box = document.querySelector('.m-confirm');
        const inner = box.getBoundingClientRect();
        return {
          scrolls: box.scrollHeight > box.clientHeight,
          hidden: [...box.querySelectorAll('.m-acts .btn')]
            .map((b) => b.getBoundingClientRect())
            .filter((b) => b.top < inner.top || b.bottom > inner.bottom || b.bottom > innerHeight).length,
        };
      });
      await shot(page, 'modal-confirm-1100x680.png');
      await closeModal(page);
      assert.equal(r.hidden, 0, 'both buttons are in view');
      assert.equal(r.scrolls, false, 'nothing of the dialog is out of view');
    });

    test('the toast stays clear of the send dialog', async () => {
      await page.setViewportSize(SMALL);
      for (const kind of ['wa', 'dc']) {
        await page.click(`.side .soc-${kind}`);
        await page.waitForSelector(`.m-${kind}`);
        await page.click('.m-send .m-acts .btn-ghost');
        await page.waitForSelector('.toast.on');
        // Only the toast's own glide: what lies behind the dialog is paused.
        await page.waitForFunction(() => document.querySelector('.toast').getAnimations().length === 0, null, {
          timeout: 60_000,
        });
        const [toast, modal] = await Promise.all(['.toast', '.m-send'].map((s) => page.locator(s).boundingBox()));
        await shot(page, `toast-over-modal-${kind}-1100x680.png`);
        await closeModal(page);
        const where = `${kind}: toast ${JSON.stringify(toast)}, window ${JSON.stringify(modal)}`;
        assert.equal(overlap(toast, modal), false, where);
      }
    });
  });


  describe('dialogs and accessibility', () => {
    let page;
    before(() => {
      page = small;
    });

    // A failed check must not leave its dialog over the next one's opener.
    afterEach(async () => {
      if (await page.locator('.mbg').count()) {
        await page.keyboard.press('Escape');
        await page.waitForSelector('.mbg', { state: 'detached' });
      }
    });

    /** What has the focus: its name, and whether it lies inside the dialog. */
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        const dialog = document.querySelector('[role="dialog"]');
        return {
          name: el?.getAttribute('aria-label') ?? el?.textContent.trim().slice(0, 40),
          inDialog: !!dialog && dialog.contains(el),
          isDialog: el === dialog,
        };
      });

    test('the dashboard has no serious accessibility finding', async (t) => {
      // What lies out of the scroll area's view counts as hidden: look at the
      // top, then at the plans and the send bar.
      for (const where of ['.hero', '#planos']) {
        await page.locator(where).evaluate((el) => el.scrollIntoView({ block: 'start' }));
        const { fixed, other } = await accessibilityFindings(page);
        for (const line of fixed) t.diagnostic(`fixed colour: ${line}`);
        assert.deepEqual(other, [], `around ${where}`);
      }
      await page.locator('.hero').evaluate((el) => el.scrollIntoView({ block: 'start' }));
    });

    // [dialog, the control that opens it, how it is closed]
    for (const [kind, opener, closeBy] of [
      ['confirm', '.hero .btn-red', 'Escape'],
      ['wa', '.side .soc-wa', 'close button'],
      ['dc', '.send .btn-dc', 'Escape'],
    ]) {
      const title = `the ${kind} dialog holds the keyboard, the page behind stays out of reach, and the focus comes back`;
      test(title, async (t) => {
        await page.focus(opener);
        await page.keyboard.press('Enter');
        await page.waitForSelector('[role="dialog"]');
        const name = await page.locator('[role="dialog"]').evaluate((d) =>
          d
            .getAttribute('aria-labelledby')
            .split(' ')
            .map((id) => document.getElementById(id).textContent)
            .join(' '),
        );
        assert.ok(name.length > 0, 'the dialog has a name');
        assert.equal((await focused()).isDialog, true, 'the dialog took the focus');

        // Round the dialog twice each way: every stop is inside, and it wraps.
        for (const key of ['Tab', 'Shift+Tab']) {
          const seen = [];
          for (let i = 0; i < 18; i++) {
            await page.keyboard.press(key);
            const f = await focused();
            assert.equal(f.inDialog, true, `${key} ${i + 1} left the dialog for ${f.name}`);
            seen.push(f.name);
          }
          const period = seen.indexOf(seen[0], 1);
          assert.ok(period > 1, `${key} comes round: ${seen.join(' | ')}`);
          assert.deepEqual(seen.slice(period, 2 * period), seen.slice(0, period), `${key} repeats the same round`);
        }

        // Nothing behind takes the focus, and Enter then acts on nothing there.
        const behind = await page.evaluate(() => {
          const box = document.querySelector('[role="dialog"]');
          box.focus();
          const hidden = document.querySelector('.send .btn-gold');
          hidden.focus();
          return {
            took: document.activeElement === hidden,
            stayed: document.activeElement === box,
            inert: document.querySelector('.main').inert,
          };
        });
        assert.deepEqual(behind, { took: false, stayed: true, inert: true });
        await page.keyboard.press('Enter');
        assert.equal(await page.locator('[role="dialog"]').count(), 1);
        assert.equal(await page.locator(`.m-${kind}`).count(), 1, 'still the same dialog');

        const { fixed, other } = await accessibilityFindings(page, '.mbg');
        for (const line of fixed) t.diagnostic(`fixed colour: ${line}`);
        assert.deepEqual(other, []);

        if (closeBy === 'Escape') await page.keyboard.press('Escape');
        else {
          await page.focus('.m-x');
          await page.keyboard.press('Enter');
        }
        await page.waitForSelector('.mbg', { state: 'detached' });
        assert.equal(
          await page.evaluate((sel) => document.activeElement === document.querySelector(sel), opener),
          true,
          'the focus is back on the opener',
        );
      });
    }
  });

});

test('the loading screen has no serious accessibility finding', async (t) => {
  const page = await newPage({ reduced: true, initScript: silentHost });
  await page.goto(BASE_URL, PAGE_LOAD);
  await page.waitForSelector('.load-steps li.on', PAGE_LOAD);
  await entriesEnded(page);
  const { fixed, other } = await accessibilityFindings(page);
  for (const line of fixed) t.diagnostic(`fixed colour: ${line}`);
  assert.deepEqual(other, []);
  await page.context().close();
});
