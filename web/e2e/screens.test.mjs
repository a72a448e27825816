// Look-and-layout checks of the built page in preview mode (sample data),
// driven through Debian's Chromium. Run by tests/suites/page-e2e.sh, which
// serves web/dist and passes its address in E2E_URL. Screenshots land in
// web/test-results/screens/ for a person to look at.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const BASE_URL = process.env.E2E_URL ?? 'http://localhost:4173/';
const SHOTS = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results', 'screens');
const WIDTHS = [1920, 1500, 1300, 1180];
const HEIGHT = 1000;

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

async function openDashboard(opts = {}) {
  const page = await newPage(opts);
  await page.goto(BASE_URL);
  await page.waitForSelector('.shell', { timeout: 20_000 });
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
  await page.screenshot({ path: join(SHOTS, file) });
  await page.setViewportSize({ width, height });
}

const shot = (page, file) => page.screenshot({ path: join(SHOTS, file) });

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
    await page.waitForSelector('.shell', { timeout: 20_000 });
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
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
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
