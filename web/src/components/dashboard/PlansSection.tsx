import { BrandGlyph } from '../BrandGlyph';
import { Icon } from '../Icon';
import { planTable } from '../../lib/tables';
import type { OpenModal, Plan, PlanKey } from '../../types';
import { PlanRing } from './Gauges';
import { planVars } from './styleVars';

/** Accessible name of a picker button that selects `plan`. */
export function choosePlanLabel(plan: Plan): string {
  return `Escolher o plano ${plan.nome}`;
}

// The card's button keeps its shown words at the front of its name, so that
// voice control finds it by what the user reads; the plan follows.
function planButtonLabel(plan: Plan, selected: boolean): string {
  return `${selected ? 'Selecionada' : 'Escolher esta'}: plano ${plan.nome}`;
}

export function PlanCard({
  plan,
  index,
  selected,
  onSelect,
}: {
  plan: Plan;
  index: number;
  selected: boolean;
  onSelect: (key: PlanKey) => void;
}) {
  const best = plan.key === 'omega';
  const cls = ['plan', best ? 'best' : '', selected ? 'sel' : ''].filter(Boolean).join(' ');
  return (
    <div className={cls} style={planVars(plan, { '--i': index })} onClick={() => onSelect(plan.key)}>
      {best && <span className="plan-edge" aria-hidden="true" />}
      <span className="plan-tag">{plan.tag}</span>
      <div className="plan-h">
        <div className="plan-ico">
          <Icon name={plan.ico} />
        </div>
        <div>
          <span className="plan-sub">{plan.sub}</span>
          <b>{plan.nome}</b>
          <span className="plan-per">{plan.persona}</span>
        </div>
      </div>
      <div className="plan-pct">
        <PlanRing pct={plan.pct} />
        <div>
          <span className="lbl">CHANCE DE MELHORA</span>
          <div className="plan-pct-t">no seu PC</div>
        </div>
      </div>
      <ul>
        {plan.itens.map((item) => (
          <li key={item}>
            <Icon name="check" />
            {item}
          </li>
        ))}
      </ul>
      <button
        type="button"
        className="plan-btn"
        aria-label={planButtonLabel(plan, selected)}
        aria-pressed={selected}
      >
        {selected ? (
          <>
            <Icon name="check" />
            Selecionada
          </>
        ) : (
          'Escolher esta'
        )}
      </button>
    </div>
  );
}

export function PlansSection({ selected, onSelect }: { selected: PlanKey; onSelect: (key: PlanKey) => void }) {
  return (
    <>
      <div className="sec-h" id="planos">
        <Icon name="bag" />
        ESCOLHA SUA OTIMIZAÇÃO · TODAS VITALÍCIAS
        <i />
      </div>
      <div className="plans">
        {planTable.map((p, k) => (
          <PlanCard key={p.key} plan={p} index={k} selected={p.key === selected} onSelect={onSelect} />
        ))}
      </div>
    </>
  );
}

export function SendBar({
  plan,
  onOpenModal,
  onCopy,
}: {
  plan: Plan;
  onOpenModal: (modal: OpenModal) => void;
  onCopy: () => void;
}) {
  return (
    <div className="send" style={planVars(plan)}>
      <div className="send-l">
        <span className="lbl">OTIMIZAÇÃO ESCOLHIDA</span>
        <b>{plan.nome}</b>
        <span className="send-s">{plan.pct}% de chance de melhora · análise completa pronta pra enviar</span>
      </div>
      <div className="send-r">
        <button type="button" className="btn btn-gold" onClick={() => onOpenModal('confirm')}>
          <Icon name="shield" />
          Verificar otimização
        </button>
        <button type="button" className="btn btn-wa" onClick={() => onOpenModal('wa')}>
          <BrandGlyph name="whatsapp" />
          WhatsApp
        </button>
        <button type="button" className="btn btn-dc" onClick={() => onOpenModal('dc')}>
          <BrandGlyph name="discord" />
          Discord
        </button>
        <button type="button" className="btn btn-ghost" onClick={onCopy}>
          <Icon name="copy" />
          Copiar
        </button>
      </div>
    </div>
  );
}
