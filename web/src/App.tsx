import { useEffect, useMemo, useState } from 'react';
import { Dashboard } from './components/dashboard/Dashboard';
import { LoadingScreen } from './components/LoadingScreen';
import { runLoadingSequence, type StartupData } from './lib/boot';
import { invokeWithFallback } from './lib/invoke';
import { installLockdown } from './lib/lockdown';
import { startLivePolling } from './lib/live';
import { createLiveStore } from './lib/liveStore';
import type { Beat } from './lib/paintBeat';
import { sampleLiveSlow, sampleLiveStats } from './lib/sample';
import { computeDiagnosis } from './lib/scoring';
import { DEFAULT_PLAN } from './lib/tables';
import { useToast } from './lib/toast';
import { useMaximized } from './lib/windowControl';
import type {
  GameEntry,
  LiveSlow,
  LiveStats,
  OpenModal,
  PcInventory,
  Phase,
  PlanKey,
  ScanReport,
} from './types';

const fetchLiveStats = () => invokeWithFallback<LiveStats, null>('live_stats', null, sampleLiveStats);
const fetchLiveSlow = () => invokeWithFallback<LiveSlow, null>('live_slow', null, sampleLiveSlow);

export interface AppProps {
  /** Where the page paints in software: the beat that paces live figures and
   * decorations region by region (see lib/paintBeat.ts). */
  beat?: Beat;
}

/** The page's one root: holds all state but the live figures and starts
 * everything at mount. */
export function App({ beat }: AppProps) {
  const [phase, setPhase] = useState<Phase>('load');
  const [step, setStep] = useState(0);
  const [inventory, setInventory] = useState<PcInventory>({});
  const [games, setGames] = useState<GameEntry[]>([]);
  const [scan, setScan] = useState<ScanReport | null>(null);
  const [maximized, toggleMaximizedInPreview] = useMaximized();
  const [selectedPlan, setSelectedPlan] = useState<PlanKey>(DEFAULT_PLAN);
  const [openModal, setOpenModal] = useState<OpenModal>(null);
  const [toastText, showToast] = useToast();
  const [live] = useState(() => createLiveStore(undefined, beat));

  useEffect(() => installLockdown(), []);
  // Polling lives as long as the page: the store is the page's only one.
  useEffect(() => startLivePolling(live, fetchLiveStats, fetchLiveSlow), [live]);
  useEffect(() => beat?.add(live.publish), [beat, live]);

  useEffect(
    () =>
      runLoadingSequence({
        setStep,
        setPhase,
        setData: (data: StartupData) => {
          setInventory(data.inventory);
          setGames(data.games);
          setScan(data.scan);
        },
      }),
    [],
  );

  const diagnosis = useMemo(() => computeDiagnosis(scan), [scan]);

  if (phase !== 'app') {
    return (
      <LoadingScreen
        phase={phase}
        step={step}
        maximized={maximized}
        onToggleMaximized={toggleMaximizedInPreview}
      />
    );
  }
  return (
    <Dashboard
      inventory={inventory}
      games={games}
      scan={scan}
      diagnosis={diagnosis}
      live={live}
      maximized={maximized}
      onToggleMaximized={toggleMaximizedInPreview}
      selectedPlan={selectedPlan}
      onSelectPlan={setSelectedPlan}
      openModal={openModal}
      onOpenModal={setOpenModal}
      toastText={toastText}
      showToast={showToast}
    />
  );
}
