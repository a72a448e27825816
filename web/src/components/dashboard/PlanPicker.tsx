import { planTable } from '../../lib/tables';
import type { PlanKey } from '../../types';
import { planVars } from './styleVars';

export interface PlanPickerProps {
  selected: PlanKey;
  onSelect: (key: PlanKey) => void;
}

export function PlanPicker({ selected, onSelect }: PlanPickerProps) {
  return (
    <div className="mc-pick">
      {planTable.map((p) => (
        <button
          key={p.key}
          type="button"
          className={p.key === selected ? 'on' : undefined}
          style={planVars(p)}
          onClick={() => onSelect(p.key)}
        >
          {p.nome}
          <em>{p.pct}%</em>
        </button>
      ))}
    </div>
  );
}
