import { useEffect, useRef } from 'react';
import { Icon } from '../Icon';
import { copyText } from '../../lib/clipboard';
import { COPY_FAILED, sendDiscord, sendWhatsApp } from '../../lib/links';
import { currentCpuClock, liveCards, processCount } from '../../lib/live';
import { useLiveRegion, type LiveStore } from '../../lib/liveStore';
import { buildAnalysisMessage } from '../../lib/message';
import { findPlan } from '../../lib/tables';
import type { DashboardProps, OpenModal, PcInventory, Plan, ScanReport } from '../../types';
import { ConfirmModal } from './ConfirmModal';
import { DiagnosisPanel } from './DiagnosisPanel';
import { GamesSection } from './GamesSection';
import { HardwareCard } from './HardwareCard';
import { hardwareCards } from './hardware';
import { Hero, Strip } from './Hero';
import { LiveCard } from './LiveCard';
import { PlansSection, SendBar } from './PlansSection';
import { SendModal } from './SendModal';
import { SideBar } from './SideBar';
import { Toast } from './Toast';
import { TopBar } from './TopBar';

// Everything behind an open dialog: out of reach of Tab, clicks and screen
// readers. The toast stays outside it so its messages are still announced.
const inert = { inert: '' } as const;

/**
 * Wraps the modal setter so that the control which opened a dialog gets the
 * focus back once no dialog is open any more, also when the first dialog was
 * replaced by another on the way (confirm → send).
 */
function useDialogOpener(openModal: OpenModal, setOpenModal: (modal: OpenModal) => void) {
  const opener = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (openModal !== null || !opener.current) return;
    const el = opener.current;
    opener.current = null;
    if (el.isConnected) el.focus({ preventScroll: true });
  }, [openModal]);
  return (modal: OpenModal) => {
    if (openModal === null && modal !== null) {
      const active = document.activeElement;
      opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    }
    setOpenModal(modal);
  };
}

// The live sections read the live figures themselves: a new sample
// re-renders them, not the dashboard.
function LiveCards({ live, inventory, scan }: { live: LiveStore; inventory: PcInventory; scan: ScanReport | null }) {
  const m = useLiveRegion(live, 'lives');
  const cards = liveCards(m, inventory, currentCpuClock(m.slowSample, inventory), processCount(m.slowSample, scan));
  return (
    <div className="lives">
      {cards.map((card) => (
        <LiveCard key={card.index} card={card} />
      ))}
    </div>
  );
}

function HardwareCards({ live, inventory }: { live: LiveStore; inventory: PcInventory }) {
  const m = useLiveRegion(live, 'hw');
  return (
    <div className="hw">
      {hardwareCards(inventory, m.liveSample, currentCpuClock(m.slowSample, inventory)).map((card, i) => (
        <HardwareCard key={card.label} card={card} index={i} />
      ))}
    </div>
  );
}

export function Dashboard(props: DashboardProps) {
  const { inventory, games, scan, diagnosis, live, selectedPlan, onSelectPlan, openModal, showToast } = props;
  const onOpenModal = useDialogOpener(openModal, props.onOpenModal);
  const behindDialog = openModal !== null ? inert : undefined;
  const plan = findPlan(selectedPlan);
  const close = () => onOpenModal(null);

  const buildMessage = (p: Plan) => {
    const now = live.current();
    return buildAnalysisMessage({
      plan: p,
      inventory,
      games,
      scan,
      diagnosis,
      liveSample: now.liveSample,
      slowSample: now.slowSample,
      currentCpuClock: currentCpuClock(now.slowSample, inventory),
      processCount: processCount(now.slowSample, scan),
      now: new Date(),
    });
  };

  const copyWithToast = async (text: string, success: string) => {
    showToast((await copyText(text)) ? success : COPY_FAILED);
  };

  return (
    <div className="shell">
      <SideBar onOpenModal={onOpenModal} {...behindDialog} />
      <div className="main" {...behindDialog}>
        <TopBar
          host={inventory.host}
          live={live}
          maximized={props.maximized}
          onToggleMaximized={props.onToggleMaximized}
        />
        <main className="scroll">
          <Hero diagnosis={diagnosis} onOpenModal={onOpenModal} />
          <Strip diagnosis={diagnosis} scan={scan} live={live} onOpenModal={onOpenModal} />
          <div className="mid">
            <DiagnosisPanel diagnosis={diagnosis} />
            <LiveCards live={live} inventory={inventory} scan={scan} />
          </div>
          <div className="sec-h">
            <Icon name="tipo" />
            SEU HARDWARE
            <i />
          </div>
          <HardwareCards live={live} inventory={inventory} />
          <GamesSection games={games} />
          <PlansSection selected={plan.key} onSelect={onSelectPlan} />
          <SendBar
            plan={plan}
            onOpenModal={onOpenModal}
            onCopy={() => void copyWithToast(buildMessage(plan), 'Análise copiada')}
          />
          <div className="foot">KOVATUNE · otimização vitalícia · 100% remoto · análise somente leitura</div>
        </main>
      </div>
      {openModal === 'confirm' && (
        <ConfirmModal
          plan={plan}
          inventory={inventory}
          games={games}
          diagnosis={diagnosis}
          onSelectPlan={onSelectPlan}
          onOpenModal={onOpenModal}
          onClose={close}
        />
      )}
      {(openModal === 'wa' || openModal === 'dc') && (
        <SendModal
          key={openModal}
          kind={openModal}
          plan={plan}
          onSelectPlan={onSelectPlan}
          buildMessage={buildMessage}
          onClose={close}
          onCopy={(text) => void copyWithToast(text, 'Mensagem copiada')}
          onWhatsApp={sendWhatsApp}
          onDiscord={(text, mode) => void sendDiscord(text, mode, showToast)}
        />
      )}
      <Toast text={props.toastText} />
    </div>
  );
}

export default Dashboard;
