import { useState } from 'react';
import { Icon } from '../Icon';
import { nextSparkGradientId, sparkGeometry, type LiveCardModel, type LivePillModel } from '../../lib/live';
import { vars } from './styleVars';

export function Sparkline({ history, maximum, color }: { history: readonly number[]; maximum: number; color: string }) {
  const [gradientId] = useState(nextSparkGradientId);
  const g = sparkGeometry(history, maximum);
  return (
    <div className="spark">
      <svg viewBox="0 0 300 64" preserveAspectRatio="none" aria-hidden="true">
        <defs>
          <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={color} stopOpacity={0.35} />
            <stop offset="1" stopColor={color} stopOpacity={0} />
          </linearGradient>
        </defs>
        <path d={g.area} fill={`url(#${gradientId})`} />
        <path
          d={g.line}
          fill="none"
          stroke={color}
          strokeWidth={2}
          vectorEffect="non-scaling-stroke"
          strokeLinejoin="round"
        />
      </svg>
      <span
        className="spark-dot"
        style={{
          transform: `translateY(${-g.dotBottomPct}cqh)`,
          background: color,
          boxShadow: `0 0 0 4px ${color}33, 0 0 14px ${color}`,
        }}
      />
    </div>
  );
}

export function LiveCard({ card }: { card: LiveCardModel }) {
  return (
    <div className="lc rise" style={vars({ '--i': card.index, '--lc': card.color })}>
      <div className="lc-h">
        <span className="lc-i" style={{ color: card.color, background: `${card.color}1f` }}>
          <Icon name={card.icon} />
        </span>
        {card.title}
        <span className="live-tag">AO VIVO</span>
      </div>
      <div className="lc-v">
        <b>{card.value}</b>
        {card.unit && <small>{card.unit}</small>}
      </div>
      <div className="lc-s">{card.subtitle}</div>
      <Sparkline history={card.history} maximum={card.maximum} color={card.color} />
    </div>
  );
}

export function LivePill({ pill }: { pill: LivePillModel }) {
  // Slid past the bar's right end the fill would leave a gap at its left.
  const filled = Number.isFinite(pill.width) ? Math.min(100, Math.max(0, pill.width)) : 0;
  return (
    <div className="pill">
      <span className="pd" style={{ background: pill.color }} />
      {pill.label}
      <b>{pill.value}</b>
      <span className="pbar">
        <span style={{ transform: `translateX(${filled - 100}%)`, background: pill.color }} />
      </span>
    </div>
  );
}
