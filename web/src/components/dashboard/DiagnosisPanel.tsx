import { Icon } from '../Icon';
import { categoryBar, displayTallies } from '../../lib/scoring';
import type { Diagnosis } from '../../types';
import { vars } from './styleVars';

export function DiagnosisPanel({ diagnosis }: { diagnosis: Diagnosis | null }) {
  return (
    <div className="panel diag rise" style={vars({ '--i': 2 })}>
      <div className="panel-h">
        <Icon name="spark" />
        DIAGNÓSTICO INTELIGENTE
        <em>{diagnosis ? diagnosis.ajustes : 0}</em>
      </div>
      <div className="diag-list">
        {displayTallies(diagnosis).map((tally, k) => {
          const bar = categoryBar(tally);
          return (
            <div key={tally.id} className="dg" style={vars({ '--d': `${300 + 70 * k}ms` })}>
              <div className="dg-t">
                {tally.nome}
                <b style={{ color: bar.cor }}>{bar.label}</b>
              </div>
              <div className="dg-bar">
                <div style={{ width: `${bar.width}%`, background: bar.cor }} />
              </div>
            </div>
          );
        })}
      </div>
      <div className="diag-foot">
        <Icon name="shield" />
        Os detalhes de cada ponto ficam com a Kovatune na hora de otimizar.
      </div>
    </div>
  );
}
