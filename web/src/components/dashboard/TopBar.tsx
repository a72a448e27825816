import { WindowButtons } from '../WindowButtons';
import { textOrMissing } from '../../lib/format';
import { livePills } from '../../lib/live';
import { useLiveRegion, type LiveStore } from '../../lib/liveStore';
import { LivePill } from './LiveCard';
import { dragRegion } from '../../lib/shell-api';

export interface TopBarProps {
  host: unknown;
  live: LiveStore;
  maximized: boolean;
  onToggleMaximized: () => void;
}

// Every text inside a title area carries the drag attribute itself: only a
// press directly on such an element moves the window.
export function TopBar({ host, live, maximized, onToggleMaximized }: TopBarProps) {
  const pills = livePills(useLiveRegion(live, 'top'));
  return (
    <header className="top" {...dragRegion}>
      <div className="top-t" {...dragRegion}>
        <b {...dragRegion}>Identificador de PC</b>
        <span {...dragRegion}>KOVATUNE · análise completa</span>
      </div>
      <div className="top-fill" {...dragRegion} />
      {pills.map((pill) => (
        <LivePill key={pill.label} pill={pill} />
      ))}
      <div className="host" {...dragRegion}>
        <b {...dragRegion}>{textOrMissing(host)}</b>
        <span {...dragRegion}>
          <span className="pulse-dot g" />
          Análise concluída
        </span>
      </div>
      <WindowButtons maximized={maximized} onToggleMaximized={onToggleMaximized} />
    </header>
  );
}
