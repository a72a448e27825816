import { useId, useState } from 'react';
import { Icon } from '../Icon';
import { BrandGlyph } from '../BrandGlyph';
import { discordShortAddress, whatsAppDisplayNumber } from '../../lib/links';
import type { Plan, PlanKey } from '../../types';
import { Modal } from './Modal';
import { PlanPicker } from './PlanPicker';

export type SendKind = 'wa' | 'dc';

export interface SendModalProps {
  kind: SendKind;
  plan: Plan;
  onSelectPlan: (key: PlanKey) => void;
  buildMessage: (plan: Plan) => string;
  onClose: () => void;
  onCopy: (message: string) => void;
  onWhatsApp: (message: string, mode: 'web' | 'app') => void;
  onDiscord: (message: string, mode: 'web' | 'app') => void;
}

export function chatTime(now: Date = new Date()): string {
  return now.toLocaleTimeString('pt-BR', { hour: '2-digit', minute: '2-digit' });
}

export function SendModal({
  kind,
  plan,
  onSelectPlan,
  buildMessage,
  onClose,
  onCopy,
  onWhatsApp,
  onDiscord,
}: SendModalProps) {
  // The text is fixed when the modal opens and when the plan changes; live
  // samples arriving meanwhile must not rewrite what the user is reading.
  const [built, setBuilt] = useState(() => ({ key: plan.key, text: buildMessage(plan) }));
  if (built.key !== plan.key) setBuilt({ key: plan.key, text: buildMessage(plan) });
  const message = built.text;

  const wa = kind === 'wa';
  const id = useId();
  return (
    <Modal
      onClose={onClose}
      className={`m-send ${wa ? 'm-wa' : 'm-dc'}`}
      labelledBy={`${id}t`}
      describedBy={`${id}d`}
    >
      <div className="ms-h">
        <div className="ms-i">
          <BrandGlyph name={wa ? 'whatsapp' : 'discord'} />
        </div>
        <div>
          <h2 id={`${id}t`}>{wa ? 'Enviar no WhatsApp' : 'Enviar no Discord'}</h2>
          <p id={`${id}d`}>
            {wa
              ? 'Sua análise completa já está pronta. Abra o WhatsApp ou copie e cole na conversa.'
              : 'O Discord não preenche a mensagem sozinho: ela é copiada e você só cola (Ctrl+V) no atendimento.'}
          </p>
        </div>
      </div>
      <PlanPicker selected={plan.key} onSelect={onSelectPlan} />
      {/* Scrolls on its own: reachable by Tab so the keys can scroll it. */}
      <div className="chat" role="region" aria-label="Prévia da mensagem" tabIndex={0}>
        <div className="bubble">
          <pre className="msg">{message}</pre>
          <span className="bubble-t">{chatTime()}</span>
        </div>
      </div>
      <div className="m-acts">
        <button type="button" className="btn btn-ghost" onClick={() => onCopy(message)}>
          <Icon name="copy" />
          Copiar mensagem
        </button>
        {wa ? (
          <>
            <button type="button" className="btn btn-wa" onClick={() => onWhatsApp(message, 'web')}>
              <Icon name="web" />
              WhatsApp Web
            </button>
            <button type="button" className="btn btn-wa" onClick={() => onWhatsApp(message, 'app')}>
              <Icon name="app" />
              WhatsApp do PC
            </button>
          </>
        ) : (
          <>
            <button type="button" className="btn btn-dc" onClick={() => onDiscord(message, 'web')}>
              <Icon name="web" />
              Discord Web
            </button>
            <button type="button" className="btn btn-dc" onClick={() => onDiscord(message, 'app')}>
              <Icon name="app" />
              Discord do PC
            </button>
          </>
        )}
      </div>
      <div className="ms-num">
        {wa ? `Atendimento: ${whatsAppDisplayNumber()}` : `Servidor: ${discordShortAddress()}`}
      </div>
    </Modal>
  );
}
