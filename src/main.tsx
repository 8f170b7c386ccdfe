// Stylesheet order: kit tokens and controls, widgets, then the page's global styles last.
import './kit/tokens.css';
import './kit/kit.css';
import './widgets/widgets.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { PageRoot } from './PageRoot';
import { initErrorReporterAfterFirstPaint } from './platform/errorReporter';
import { createTexts } from './platform/i18n';
import './styles.css';

const container = document.getElementById('root');
if (!container) {
  throw new Error('the page document has no #root element');
}

const texts = createTexts();
initErrorReporterAfterFirstPaint();

createRoot(container).render(
  <StrictMode>
    <PageRoot texts={texts} />
  </StrictMode>,
);
