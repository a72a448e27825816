import { Icon } from '../Icon';
import type { HardwareCardModel } from './hardware';
import { vars } from './styleVars';

export function HardwareCard({ card, index }: { card: HardwareCardModel; index: number }) {
  const wide = card.disks !== undefined;
  return (
    <div className={wide ? 'card rise wide' : 'card rise'} style={vars({ '--i': index })}>
      <div className="card-i">
        <Icon name={card.icon} />
      </div>
      <div className="card-b">
        <span className="lbl">{card.label}</span>
        {card.value !== null && (
          <b className="card-v">
            {card.value}
            {card.valueSmall.map((piece, i) => (
              <small key={i}>{piece}</small>
            ))}
          </b>
        )}
        {card.chips.length > 0 && (
          <div className="chips">
            {card.chips.map((chip, i) => (
              <span key={i} className={chip.tone ? `ch ch-${chip.tone}` : 'ch'}>
                {chip.text}
              </span>
            ))}
          </div>
        )}
        {card.subs.map((sub, i) => (
          <span key={i} className="sub">
            {sub}
          </span>
        ))}
        {card.disks && (
          <div className="disks">
            {card.disks.length === 0 ? (
              <span className="sub">não detectado</span>
            ) : (
              card.disks.map((d, i) => (
                <div key={i} className="dk">
                  <span className={`tag ${d.tagClass}`}>{d.tipo}</span>
                  <div className="dk-m">
                    <div className="dk-t">
                      <b>{d.nome}</b> {d.size}
                    </div>
                    <div className="dk-bar">
                      <div style={{ width: `${d.usoPct}%` }} />
                    </div>
                    <span className="sub">{d.sub}</span>
                  </div>
                </div>
              ))
            )}
          </div>
        )}
      </div>
    </div>
  );
}
