// Live answers for the tests: one machine's figures, with the processor
// load the test needs.
import type { LiveStats } from '../types';

export function liveStats(cpu: number): LiveStats {
  return {
    cpu,
    ramTotalGB: 16,
    ramUsoGB: 8,
    ramLivreGB: 8,
    ramPct: 50,
    discoLetra: 'C:',
    discoPct: 29,
    discoLivreGB: 300,
    discoTotalGB: 446,
  };
}
