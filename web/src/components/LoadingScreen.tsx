import { Icon } from './Icon';
import { WindowButtons } from './WindowButtons';
import { loadingSteps, progressPercent, statusText } from '../lib/boot';
import { dragRegion } from '../lib/shell-api';
import { LOGO_URL } from '../lib/logo';
import type { Phase } from '../types';

export interface LoadingScreenProps {
  phase: Phase;
  step: number;
  maximized: boolean;
  onToggleMaximized: () => void;
}

export function LoadingScreen({ phase, step, maximized, onToggleMaximized }: LoadingScreenProps) {
  const pct = progressPercent(step);
  return (
    <div className={phase === 'out' ? 'load out' : 'load'}>
      <header className="load-bar" {...dragRegion}>
        <div className="load-bar-t" {...dragRegion}>
          Kovatune · Identificador de PC
        </div>
        <WindowButtons maximized={maximized} onToggleMaximized={onToggleMaximized} />
      </header>
      <div className="load-grid" />
      <div className="load-scan" />
      <main className="load-c">
        <div className="scanner">
          <div className="sc-ring r1" />
          <div className="sc-ring r2" />
          <div className="sc-ring r3" />
          <div className="sc-core">
            <img src={LOGO_URL} alt="" draggable={false} />
          </div>
        </div>
        <h1>Analisando seu PC</h1>
        <div className="load-now">
          {statusText(step)}
          <span className="dots" />
        </div>
        <div
          className="load-prog"
          role="progressbar"
          aria-label="Progresso da análise"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={pct}
        >
          <div style={{ width: `${pct}%` }} />
        </div>
        <div className="load-pct">{pct}%</div>
        <ul className="load-steps">
          {loadingSteps.map((text, i) => (
            <li
              key={text}
              className={i < step ? 'ok' : i === step ? 'on' : undefined}
              aria-current={i === step ? 'step' : undefined}
            >
              <span className="ls-i">{i < step && <Icon name="check" />}</span>
              {text}
            </li>
          ))}
        </ul>
        <div className="load-foot">
          <Icon name="shield" />
          Somente leitura: nada é alterado no seu PC
        </div>
      </main>
    </div>
  );
}
