// The program's answers for each simulated PC (the scripts' real output fed
// through the command bodies and the bridge by kovatune-replay) go through
// the page's pure modules, and every figure is compared with the golden
// written by hand in pcs/<pc>.json.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { acceptGames, acceptInventory, acceptScan } from '../../web/src/lib/boot';
import { currentCpuClock, processCount } from '../../web/src/lib/live';
import { buildAnalysisMessage } from '../../web/src/lib/message';
import { categoryBar, computeDiagnosis, statusBand } from '../../web/src/lib/scoring';
import { findPlan, DEFAULT_PLAN } from '../../web/src/lib/tables';
import { displayGames } from '../../web/src/components/dashboard/checklist';
import { hardwareCards } from '../../web/src/components/dashboard/hardware';
import type { LiveSlow } from '../../web/src/types';

declare const describe: (name: string, fn: () => void) => void;
declare const it: (name: string, fn: () => void) => void;
declare const expect: (value: unknown) => any;

const here = fileURLToPath(new URL('.', import.meta.url));
const answers = process.env.KOVATUNE_THROUGH_DIR ?? '';
const scriptsDir = join(here, '..', 'powershell', 'pcs');
const commandOf: Record<string, string> = {
  inventory: 'sys_info',
  games: 'games_list',
  scan: 'scan_pc',
  live_slow: 'live_slow',
};

interface Golden {
  now: string;
  bodies: Record<string, Record<string, unknown>>;
  page: {
    diagnosis: { score: number; itens: number; ajustes: number; areas: number } | null;
    falhas: Record<string, [number, number]>;
    bars: Record<string, [number, string]>;
    band: string;
    platforms: string[];
    message: {
      diagnosis: string[];
      usage: string[];
      games: string[];
      gamesPrefix?: string;
      gamesSuffix?: string;
      head: string[];
      body: string[];
    };
    /** Each card as [label, value, chips joined by " | ", subs joined by " | "]. */
    cards: [string, string | null, string, string][];
    /** Each disk row as [tipo, nome, size, usoPct, sub]. */
    disks: [string, string, string, number, string][];
  };
}

function readJson(path: string): unknown {
  return JSON.parse(readFileSync(path, 'utf8'));
}

// What the script golden of this PC says the script printed, or undefined
// when the PC has no golden for that script.
function scriptGolden(pc: string, script: string): unknown {
  const path = join(scriptsDir, pc, 'expected', `${script}.json`);
  return existsSync(path) ? readJson(path) : undefined;
}

function answer(pc: string, command: string): unknown {
  const path = join(answers, pc, `${command}.json`);
  return existsSync(path) ? readJson(path) : undefined;
}

const pcs = readdirSync(join(here, 'pcs'))
  .filter((f) => f.endsWith('.json') && !f.endsWith('.fill.json'))
  .map((f) => f.replace(/\.json$/, ''));

describe('answers exist', () => {
  it('KOVATUNE_THROUGH_DIR names the replayed answers', () => {
    expect(answers).not.toBe('');
    expect(existsSync(answers)).toBe(true);
  });
  it('every simulated PC has a hand-written golden here', () => {
    const replayed = readdirSync(answers, { withFileTypes: true })
      .filter((d) => d.isDirectory() && !d.name.startsWith('.'))
      .map((d) => d.name);
    expect(replayed.filter((pc) => !pcs.includes(pc))).toStrictEqual([]);
  });
});

for (const pc of pcs) {
  const golden = readJson(join(here, 'pcs', `${pc}.json`)) as Golden;

  describe(`${pc}: command bodies`, () => {
    for (const script of Object.keys(commandOf)) {
      const expected = scriptGolden(pc, script);
      if (expected === undefined) continue;
      const command = commandOf[script];
      it(`${command} answers the script's output with the hand-written changes`, () => {
        const changes = golden.bodies[command] ?? {};
        const want =
          expected !== null && typeof expected === 'object' && !Array.isArray(expected)
            ? { ...(expected as object), ...changes }
            : expected;
        expect(answer(pc, command)).toStrictEqual(want);
      });
    }
  });

  describe(`${pc}: page`, () => {
    const inventory = acceptInventory(answer(pc, 'sys_info'));
    const games = acceptGames(answer(pc, 'games_list'));
    const scan = acceptScan(answer(pc, 'scan_pc'));
    const slowAnswer = answer(pc, 'live_slow');
    const slow = slowAnswer && typeof slowAnswer === 'object' ? (slowAnswer as LiveSlow) : null;
    const diagnosis = computeDiagnosis(scan);
    const clock = currentCpuClock(slow, inventory);
    const message = buildAnalysisMessage({
      plan: findPlan(DEFAULT_PLAN),
      inventory,
      games,
      scan,
      diagnosis,
      liveSample: null,
      slowSample: slow,
      currentCpuClock: clock,
      processCount: processCount(slow, scan),
      now: new Date(golden.now),
    }).split('\n');
    const block = (title: RegExp) => {
      const start = message.findIndex((l) => title.test(l));
      const end = message.indexOf('', start);
      return message.slice(start, end < 0 ? undefined : end);
    };

    it('diagnosis: score, counts and areas', () => {
      const figures = diagnosis && {
        score: diagnosis.score,
        itens: diagnosis.itens,
        ajustes: diagnosis.ajustes,
        areas: diagnosis.areas,
      };
      expect(figures).toStrictEqual(golden.page.diagnosis);
      const falhas = Object.fromEntries((diagnosis?.cats ?? []).map((c) => [c.id, [c.falhas, c.total]]));
      expect(falhas).toStrictEqual(golden.page.falhas);
      expect(statusBand(diagnosis?.score).txt).toBe(golden.page.band);
    });

    it('dashboard: category bars and games in display order', () => {
      const bars = Object.fromEntries(
        (diagnosis?.cats ?? []).map((c) => {
          const bar = categoryBar(c);
          return [c.id, [bar.pct, bar.label]];
        }),
      );
      expect(bars).toStrictEqual(golden.page.bars);
      const platforms = displayGames(games).map((g) => g.plataforma);
      expect(platforms.filter((p, i) => platforms.indexOf(p) === i)).toStrictEqual(golden.page.platforms);
    });

    it('dashboard: hardware cards', () => {
      const cards = hardwareCards(inventory, null, clock);
      expect(
        cards.map((c) => [c.label, c.value, c.chips.map((x) => x.text).join(' | '), c.subs.join(' | ')]),
      ).toStrictEqual(golden.page.cards);
      const disks = cards.find((c) => c.disks)?.disks ?? [];
      expect(disks.map((d) => [d.tipo, d.nome, d.size, d.usoPct, d.sub])).toStrictEqual(golden.page.disks);
    });

    it('analysis message: diagnosis, usage and games', () => {
      expect(block(/^\*Nota do PC:\*/)).toStrictEqual(golden.page.message.diagnosis);
      expect(block(/^\*USO AGORA\*$/)).toStrictEqual(golden.page.message.usage);
      const jogos = block(/^\*JOGOS \(/);
      if (golden.page.message.gamesPrefix !== undefined) {
        expect(jogos[0]).toBe(golden.page.message.games[0]);
        expect(jogos[1].startsWith(golden.page.message.gamesPrefix)).toBe(true);
        expect(jogos[1].endsWith(golden.page.message.gamesSuffix ?? '')).toBe(true);
        expect(jogos[1].split('), ').length).toBe(40);
      } else {
        expect(jogos).toStrictEqual(golden.page.message.games);
      }
    });

    it('analysis message: the PC itself', () => {
      expect(message.slice(0, golden.page.message.head.length)).toStrictEqual(golden.page.message.head);
      const from = message.indexOf('*PROCESSADOR*');
      expect(message.slice(from, message.findIndex((l) => /^\*JOGOS \(/.test(l)) - 1)).toStrictEqual(
        golden.page.message.body,
      );
    });
  });
}
