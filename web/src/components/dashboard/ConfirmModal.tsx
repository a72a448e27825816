import { useId } from 'react';
import { Icon } from '../Icon';
import { BrandGlyph } from '../BrandGlyph';
import type { Diagnosis, GameEntry, OpenModal, PcInventory, Plan, PlanKey } from '../../types';
import { confirmChecklist } from './checklist';
import { PlanRing } from './Gauges';
import { Modal } from './Modal';
import { PlanPicker } from './PlanPicker';
import { planVars } from './styleVars';

export interface ConfirmModalProps {
  plan: Plan;
  inventory: PcInventory;
  games: readonly GameEntry[];
  diagnosis: Diagnosis | null;
  onSelectPlan: (key: PlanKey) => void;
  onOpenModal: (modal: OpenModal) => void;
  onClose: () => void;
}

export function ConfirmModal({
  plan,
  inventory,
  games,
  diagnosis,
  onSelectPlan,
  onOpenModal,
  onClose,
}: ConfirmModalProps) {
  const rows = confirmChecklist(inventory, games, diagnosis, plan.key);
  const id = useId();
  return (
    <Modal onClose={onClose} className="m-confirm" style={planVars(plan)} labelledBy={`${id}l ${id}t`}>
      <div className="mc-h">
        <div className="plan-ico big">
          <Icon name={plan.ico} />
        </div>
        <div className="mc-ht">
          <span className="lbl" id={`${id}l`}>
            VERIFICAR OTIMIZAÇÃO
          </span>
          <h2 id={`${id}t`}>{plan.nome}</h2>
          <span className="sub">{plan.persona}</span>
        </div>
        <PlanRing pct={plan.pct} />
      </div>
      <PlanPicker selected={plan.key} onSelect={onSelectPlan} />
      <ul className="mc-list">
        {rows.map((row, i) => (
          <li key={i} className={row.ok ? 'ok' : 'no'}>
            <span>
              <Icon name={row.ok ? 'check' : 'close'} />
            </span>
            {row.text}
          </li>
        ))}
      </ul>
      <div className="mc-res">
        <Icon name="spark" />
        <span>
          Seu PC é compatível com a <b>{plan.nome}</b>. Chance de melhora: <b>{plan.pct}%</b>.
        </span>
      </div>
      <div className="m-acts">
        <button type="button" className="btn btn-wa" onClick={() => onOpenModal('wa')}>
          <BrandGlyph name="whatsapp" />
          Enviar no WhatsApp
        </button>
        <button type="button" className="btn btn-dc" onClick={() => onOpenModal('dc')}>
          <BrandGlyph name="discord" />
          Enviar no Discord
        </button>
      </div>
    </Modal>
  );
}
