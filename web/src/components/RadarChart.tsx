import { RADAR, radarGeometry } from '../lib/scoring';
import type { RadarPoint } from '../types';

export interface RadarChartProps {
  data: readonly RadarPoint[];
}

export function RadarChart({ data }: RadarChartProps) {
  const g = radarGeometry(data);
  return (
    <svg className="radar" viewBox="0 0 280 216" aria-hidden="true">
      {g.rings.map((points, i) => (
        <polygon key={`ring${i}`} className="rd-ring" points={points} />
      ))}
      {g.axes.map((p, i) => (
        <line key={`ax${i}`} className="rd-ax" x1={RADAR.cx} y1={RADAR.cy} x2={p.x} y2={p.y} />
      ))}
      <polygon className="rd-poly" points={g.poly} />
      {g.dots.map((p, i) => (
        <circle key={`dot${i}`} className="rd-dot" cx={p.x} cy={p.y} r={3} />
      ))}
      {g.labels.map((l, i) => (
        <text key={`lbl${i}`} className="rd-lbl" x={l.x} y={l.y} textAnchor={l.anchor}>
          {l.text}
        </text>
      ))}
    </svg>
  );
}
