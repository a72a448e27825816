import { BrandGlyph } from '../BrandGlyph';
import { Icon } from '../Icon';
import { RadarChart } from '../RadarChart';
import { formatInt, formatSizeMB } from '../../lib/format';
import { radarData, statusBand } from '../../lib/scoring';
import { processCount } from '../../lib/live';
import { useLiveRegion, type LiveStore } from '../../lib/liveStore';
import type { Diagnosis, OpenModal, ScanReport } from '../../types';
import { CountUpNumber, ScoreRing } from './Gauges';
import { vars } from './styleVars';

export interface HeroProps {
  diagnosis: Diagnosis | null;
  onOpenModal: (modal: OpenModal) => void;
}

// The scroll area's own `scroll-behavior` decides how it moves: smoothly,
// or at once where the user asked for less motion. A `behavior` given here
// would override that choice.
function scrollToPlans() {
  document.getElementById('planos')?.scrollIntoView({ block: 'start' });
}

export function Hero({ diagnosis, onOpenModal }: HeroProps) {
  const band = statusBand(diagnosis?.score ?? null);
  return (
    <section className="hero rise" style={vars({ '--i': 0 })}>
      <ScoreRing score={diagnosis ? diagnosis.score : null} color={band.cor} />
      <div className="hero-txt">
        <div className="hello">
          <span className="pulse-dot" style={{ background: band.cor }} />
          Diagnóstico real do seu PC
        </div>
        {diagnosis ? (
          <h1>
            Seu PC tem <em>muito desempenho escondido</em>
          </h1>
        ) : (
          <h1>Não foi possível verificar o sistema</h1>
        )}
        <p>
          {diagnosis && (
            <>
              A verificação encontrou <b>{formatInt(diagnosis.itens)}</b> pontos para melhorar em{' '}
              <b>{diagnosis.areas}</b> áreas do sistema.{' '}
            </>
          )}
          Escolha a otimização e me envie a análise: eu faço <b>100% remoto</b>, com você acompanhando ao
          vivo.
        </p>
        <div className="hero-row">
          <span className={`chip-st ${band.cls}`}>{band.txt}</span>
          <button type="button" className="btn btn-red" onClick={() => onOpenModal('confirm')}>
            <Icon name="spark" />
            Verificar otimização
          </button>
          <button type="button" className="btn btn-ghost" onClick={scrollToPlans}>
            Ver otimizações
            <Icon name="arrow" />
          </button>
        </div>
      </div>
      <div className="hero-radar">
        <span className="lbl">PERFIL DO SISTEMA</span>
        <RadarChart data={radarData(diagnosis)} />
      </div>
    </section>
  );
}

export interface StripProps {
  diagnosis: Diagnosis | null;
  scan: ScanReport | null;
  live: LiveStore;
  onOpenModal: (modal: OpenModal) => void;
}

export function Strip({ diagnosis, scan, live, onOpenModal }: StripProps) {
  const procs = processCount(useLiveRegion(live, 'hero').slowSample, scan);
  const chips = [
    {
      icon: 'disk',
      value: scan ? formatInt(scan.tempArquivos) : '-',
      label: 'arquivos temporários' + (scan ? ` · ${formatSizeMB(scan.tempMB)}` : ''),
    },
    { icon: 'bolt', value: diagnosis ? String(diagnosis.ajustes) : '-', label: 'ajustes de sistema' },
    {
      icon: 'clock',
      value: scan && scan.startup !== null && scan.startup !== undefined ? String(scan.startup) : '-',
      label: 'na inicialização',
    },
    { icon: 'list', value: procs === null ? '-' : formatInt(procs), label: 'processos abertos' },
  ];
  return (
    <section className="strip rise" style={vars({ '--i': 1 })}>
      <div className="strip-n">
        <span className="lbl">PONTOS PARA MELHORAR NESTE PC</span>
        <CountUpNumber value={diagnosis ? diagnosis.itens : null} />
      </div>
      <div className="strip-chips">
        {chips.map((c) => (
          <span key={c.icon} className="sc">
            <Icon name={c.icon} />
            <b>{c.value}</b>
            {c.label}
          </span>
        ))}
      </div>
      <div className="strip-btns">
        <button type="button" className="btn btn-wa sm" onClick={() => onOpenModal('wa')}>
          <BrandGlyph name="whatsapp" />
          Enviar análise
        </button>
      </div>
    </section>
  );
}
