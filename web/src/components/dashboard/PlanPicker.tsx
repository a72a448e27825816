import { planTable } from '../../lib/tables';
import type { PlanKey } from '../../types';
import { choosePlanLabel } from './PlansSection';
import { planVars } from './styleVars';

export interface PlanPickerProps {
  selected: PlanKey;
  onSelect: (key: PlanKey) => void;
}

export function PlanPicker({ selected, onSelect }: PlanPickerProps) {
  return (
    <div className="mc-pick" role="group" aria-label="Plano">
      {planTable.map((p) => (
        <button
          key={p.key}
          type="button"
          className={p.key === selected ? 'on' : undefined}
          style={planVars(p)}
          aria-label={`${choosePlanLabel(p)} ${p.pct}%`}
          aria-pressed={p.key === selected}
          onClick={() => onSelect(p.key)}
        >
          {p.nome} <em>{p.pct}%</em>
        </button>
      ))}
    </div>
  );
}
