// Live answers for tests: a 16 GB machine, its C: drive 29 % full.
import type { LiveSlow, LiveStats } from '../types';

export const liveStats = (cpu: number): LiveStats => ({
  cpu,
  ramTotalGB: 16,
  ramUsoGB: 8,
  ramLivreGB: 8,
  ramPct: 50,
  discoLetra: 'C:',
  discoPct: 29,
  discoLivreGB: 300,
  discoTotalGB: 446,
});

export const liveSlow = (over: Partial<LiveSlow> = {}): LiveSlow => ({
  cpuMhz: 3900,
  gpuPct: 7,
  procs: 214,
  threads: 2950,
  ...over,
});
